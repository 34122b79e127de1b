#include "salvage/package_step.h"

#include "archive/wide_text.h"
#include "package/default_content.h"
#include "package/document_type.h"
#include "package/locked/locked_parts.h"
#include "package/package_consistency.h"
#include "package/package_files.h"
#include "package/part_names.h"
#include "package/xml/xml_rescue.h"

namespace {

constexpr char kContentPart[] = "content.xml";

std::wstring EmptyDocument(DocumentKind kind) { return L"an empty " + FromUtf8(NameOfKind(kind)); }

std::wstring RescueLine(const RescuedPart& rescued, bool contentGaveWay, DocumentKind kind) {
  const std::wstring part = FromUtf8(rescued.part);
  const std::wstring empty = EmptyDocument(kind);
  const bool content = rescued.part == kContentPart;
  if (rescued.outcome == RescuedPart::Outcome::NotWritten)
    return L" " + part + L" was damaged and could not be mended....\r\n";
  if (content && rescued.outcome == RescuedPart::Outcome::Removed)
    return L" content.xml was damaged at its very start; " + empty + L" takes its place....\r\n";
  if (rescued.outcome == RescuedPart::Outcome::Removed)
    return L" " + part + L" was damaged before its first element and has been left out....\r\n";
  if (content && contentGaveWay)
    return L" content.xml was damaged; too little came before the damage, so " + empty + L" takes its place....\r\n";
  if (rescued.resyncs > 0)
    return L" " + part + L" was damaged; what could be read before and after the damaged places has been kept, "
           L"but the text near them may be garbled....\r\n";
  if (rescued.localMends > 0 && !rescued.cut)
    return L" " + part + L" had faults that were mended in place; nothing of it was lost....\r\n";
  return L" " + part + L" was damaged; the part before the damage has been kept....\r\n";
}

// Why the empty document took content.xml's place when the rescue had nothing to say about it: the
// entry was never found (or could not be extracted), or what was found is too short to keep.
std::wstring ContentLossLine(bool contentFound, DocumentKind kind) {
  return contentFound ? L" content.xml was too short to keep; " + EmptyDocument(kind) + L" takes its place....\r\n"
                      : L" content.xml was lost; " + EmptyDocument(kind) + L" takes its place....\r\n";
}

// A part name as the log shows entry names: its characters, '\' separators.
std::wstring ShownPartName(const std::string& part) {
  std::wstring shown = FromUtf8(part);
  for (wchar_t& c : shown)
    if (c == L'/') c = L'\\';
  return shown;
}

bool RescueSpokeOfContent(const std::vector<RescuedPart>& rescued) {
  for (const RescuedPart& part : rescued)
    if (part.part == kContentPart) return true;
  return false;
}

std::set<std::string> NamesOf(const std::map<std::string, PartEncryption>& locked) {
  std::set<std::string> names;
  for (const auto& [part, data] : locked) names.insert(part);
  return names;
}

}  // namespace

PackageStepResult MakePackage(const std::wstring& folder, const std::wstring& path, WorkbenchSurface& workbench) {
  PackageStepResult result;
  // Encrypted parts whose keys went with the manifest can never be read by anyone: an empty document in
  // their place would only pass for a rescue.
  if (LockedWithoutKeys(folder)) {
    workbench.AppendLogLine(path + L" is password-protected and its keys were lost with its manifest; it cannot be "
                                   L"recovered....\r\n",
                            kBlack);
    result.keysLost = true;
    return result;
  }
  const std::set<std::string> locked = NamesOf(ReadLockedParts(folder));
  result.encrypted = !locked.empty();
  // The type is read before the rescue removes or cuts anything: damaged parts still tell it up to
  // their damage.
  const std::string mediaType = DetectPackageMediaType(folder, path);
  const DocumentKind kind = KindOfMediaType(mediaType);
  const std::vector<RescuedPart> rescued = RescueXmlParts(folder, kind, locked);
  // The keep rule holds for a mended content.xml too: shorter than the default document, it gives way.
  // An encrypted one is measured by nothing: its bytes are kept whatever their length.
  const bool contentGivesWay = !locked.contains(kContentPart) && !HasKeptContent(folder);
  const bool contentFound = PathExists(PartPath(folder, kContentPart));
  const bool defaultWritten = contentGivesWay && WriteDefaultContent(folder, kind);
  for (const RescuedPart& part : rescued) {
    workbench.AppendLogLine(path + RescueLine(part, contentGivesWay, kind), kBlack);
    result.mendedParts.push_back(part.part);
    result.resyncs[part.part] = part.resyncs;
  }
  if (defaultWritten) {
    if (!RescueSpokeOfContent(rescued)) workbench.AppendLogLine(path + ContentLossLine(contentFound, kind), kBlack);
    result.lostParts.emplace_back(kContentPart);
  }
  // A name the manifest cannot carry would make the whole manifest unreadable: such a part is kept
  // under a visible replacement, and said.
  for (const RenamedPart& renamed : RenameUnlistableParts(folder, ListPackageParts(folder)))
    workbench.AppendLogLine(path + L" " + ShownPartName(renamed.from) +
                                L" has a name with a character that a drawing cannot list; it has been kept as " +
                                ShownPartName(renamed.to) + L"....\r\n",
                            kBlack);
  // A salvaged document only counts as rescued when it opens again: fill in what LibreOffice needs
  // (mimetype, a manifest that matches, stand-ins for lost pictures) before the folder is saved.
  result.placeholders = MakeConsistentPackage(folder, mediaType).placeholders;
  if (result.encrypted)
    workbench.AppendLogLine(path + L" is password-protected; its parts were kept as they are, and LibreOffice will "
                                   L"ask for the password....\r\n",
                            kBlack);
  return result;
}
