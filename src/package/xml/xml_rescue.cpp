/*
 * Runs each unlocked, non-empty XML part of an extracted package through the resync pass and turns
 * the state it returns into an action on disk and a report entry. OptionsFor gives content.xml a
 * watch list and a callback for its missing body, while other parts get at most a canonical root.
 * Unreadable and well-formed parts produce no entry, and a part whose root is lost is unlinked.
 */
#include "package/xml/xml_rescue.h"

#include <sys/stat.h>
#include <unistd.h>

#include "archive/wide_text.h"
#include "package/content_body.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/package_xml.h"
#include "package/xml/xml_canonical_root.h"
#include "package/xml/xml_resync.h"

namespace {

constexpr std::string_view kContentPart = "content.xml";

// LibreOffice itself writes some XML parts empty (Configurations2/accelerator/current.xml): there is
// nothing in them to rescue, and they are no sign of damage.
bool IsEmptyFile(const std::wstring& path) {
  // lstat looks at a symbolic link itself, not at its target. A file it cannot examine counts as
  // not empty and still goes to the pass.
  struct stat info {};
  return ::lstat(ToFsPath(path).c_str(), &info) == 0 && info.st_size == 0;
}

// A content.xml that keeps no office:document-content of the ODF office namespace is no drawing
// LibreOffice opens: it is as good as lost.
bool IsDrawingContentRoot(const XmlResyncResult& result) {
  return result.rootNs == kOfficeNs && result.rootLocal == "document-content";
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

XmlResyncOptions OptionsFor(bool isContent, const std::optional<CanonicalRoot>& root, DocumentKind kind) {
  XmlResyncOptions options;
  if (isContent) {
    options.watched = ContentBodyWatch();
    // The kind is captured by value because the callback outlives this call.
    options.addition = [kind](const OpenXmlElement& closing) { return MissingContentBody(closing, kind); };
  }
  // The options only point at the caller's root, so that optional must live until the pass has
  // ended; in RescueXmlParts it is a local of the same loop turn.
  options.root = root ? &*root : nullptr;
  return options;
}

RescuedPart::Outcome Remove(const std::wstring& path) {
  // A failed unlink is reported as NotWritten, since the damaged file is then still in place.
  return ::unlink(ToFsPath(path).c_str()) == 0 ? RescuedPart::Outcome::Removed : RescuedPart::Outcome::NotWritten;
}

}  // namespace

bool IsXmlPartName(std::string_view part) {
  constexpr std::string_view kSuffix = ".xml";
  if (part.size() < kSuffix.size()) return false;
  // The size check above keeps this subtraction from wrapping round. A part named just ".xml"
  // passes.
  const std::string_view tail = part.substr(part.size() - kSuffix.size());
  for (std::size_t i = 0; i < kSuffix.size(); ++i)
    if (Lower(tail[i]) != kSuffix[i]) return false;
  return true;
}

std::vector<RescuedPart> RescueXmlParts(const std::wstring& folder, DocumentKind kind,
                                        const std::set<std::string>& locked) {
  std::vector<RescuedPart> rescued;
  for (const std::string& part : ListPackageParts(folder)) {
    if (!IsXmlPartName(part) || locked.contains(part)) continue;
    const bool isContent = part == kContentPart;
    const std::wstring path = PartPath(folder, part);
    if (IsEmptyFile(path)) continue;
    const std::optional<CanonicalRoot> root = CanonicalRootFor(folder, part, kind);
    XmlResyncResult result = ResyncXmlPart(path, OptionsFor(isContent, root, kind));
    using State = XmlResyncResult::State;
    if (result.state == State::Unreadable) continue;
    // Must come before the WellFormed test below: a content.xml that parses without a fault but
    // has a foreign root is removed too. NotWritten is left alone, so a failed write does not turn
    // into a removal.
    if (isContent && !IsDrawingContentRoot(result) && result.state != State::NotWritten) {
      result.state = State::RootLost;
      if (result.reason.empty()) result.reason = "the root element is no office:document-content";
    }
    if (result.state == State::WellFormed) continue;
    // A manifest with nothing to keep is written anew by the package step; it is not lost.
    if (result.state == State::RootLost && part == kManifestPart) continue;
    const RescuedPart::Outcome outcome = result.state == State::RootLost ? Remove(path)
                                         : result.state == State::Mended ? RescuedPart::Outcome::Mended
                                                                         : RescuedPart::Outcome::NotWritten;
    rescued.push_back({part, outcome, result.reason, result.localMends, result.markupLeftOut, result.resyncs,
                       result.cut});
  }
  return rescued;
}
