#include "package/xml_rescue.h"

#include <sys/stat.h>
#include <unistd.h>

#include "archive/wide_text.h"
#include "package/content_body.h"
#include "package/package_xml.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/xml_mend.h"

namespace {

constexpr std::string_view kContentPart = "content.xml";

// LibreOffice itself writes some XML parts empty (Configurations2/accelerator/current.xml): there is
// nothing in them to rescue, and they are no sign of damage.
bool IsEmptyFile(const std::wstring& path) {
  struct stat info {};
  return ::lstat(ToFsPath(path).c_str(), &info) == 0 && info.st_size == 0;
}

// A flipped bit can leave content.xml well-formed yet with its root in no ODF namespace (a garbled
// "urn:oasis" that every declaration copies): LibreOffice refuses such a document as if its root were
// gone, so it is treated as gone.
bool IsDrawingContentRoot(const XmlDamage& damage) {
  if (damage.state != XmlDamage::State::WellFormed && damage.state != XmlDamage::State::Damaged) return true;
  return damage.rootNs == kOfficeNs && damage.rootLocal == "document-content";
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

RescuedPart::Outcome Rescue(const std::wstring& path, const XmlDamage& damage, bool isContent, DocumentKind kind) {
  if (damage.state == XmlDamage::State::RootLost)
    return ::unlink(ToFsPath(path).c_str()) == 0 ? RescuedPart::Outcome::Removed : RescuedPart::Outcome::NotWritten;
  XmlClosingAddition addition;
  if (isContent) addition = [kind](const OpenXmlElement& closing) { return MissingContentBody(closing, kind); };
  return WriteMendedXml(path, damage, addition) ? RescuedPart::Outcome::Mended : RescuedPart::Outcome::NotWritten;
}

}  // namespace

bool IsXmlPartName(std::string_view part) {
  constexpr std::string_view kSuffix = ".xml";
  if (part.size() < kSuffix.size()) return false;
  const std::string_view tail = part.substr(part.size() - kSuffix.size());
  for (std::size_t i = 0; i < kSuffix.size(); ++i)
    if (Lower(tail[i]) != kSuffix[i]) return false;
  return true;
}

std::vector<RescuedPart> RescueXmlParts(const std::wstring& folder, DocumentKind kind) {
  std::vector<RescuedPart> rescued;
  for (const std::string& part : ListPackageParts(folder)) {
    if (!IsXmlPartName(part)) continue;
    const bool isContent = part == kContentPart;
    const std::wstring path = PartPath(folder, part);
    if (IsEmptyFile(path)) continue;
    XmlDamage damage = FindXmlDamage(path, isContent ? ContentBodyWatch() : std::vector<XmlName>{});
    if (isContent && !IsDrawingContentRoot(damage)) {
      damage.state = XmlDamage::State::RootLost;
      if (damage.reason.empty()) damage.reason = "the root element is no office:document-content";
    }
    if (damage.state != XmlDamage::State::Damaged && damage.state != XmlDamage::State::RootLost) continue;
    // A manifest with nothing to keep is written anew by the package step; it is not lost.
    if (damage.state == XmlDamage::State::RootLost && part == kManifestPart) continue;
    rescued.push_back({part, Rescue(path, damage, isContent, kind), damage.reason});
  }
  return rescued;
}
