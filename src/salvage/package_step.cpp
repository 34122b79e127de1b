#include "salvage/package_step.h"

#include "archive/wide_text.h"
#include "package/default_content.h"
#include "package/document_type.h"
#include "package/intact_content.h"
#include "package/locked/locked_package.h"
#include "package/locked/locked_parts.h"
#include "package/locked/part_cipher.h"
#include "package/package_manifest.h"
#include "package/package_consistency.h"
#include "package/package_files.h"
#include "package/part_names.h"
#include "package/xml/xml_rescue.h"

namespace {

constexpr char kContentPart[] = "content.xml";

std::wstring ADocument(DocumentKind kind) { return L"a " + FromUtf8(NameOfKind(kind)); }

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
  if (rescued.markupLeftOut > 0 && !rescued.cut)
    return L" " + part + L" had faults that were mended in place, but some of its markup could not be kept and was "
           L"left out; its text was kept....\r\n";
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

// The package's type as its parts tell it. When content.xml is whole and its body names another kind
// than the mimetype or manifest, the body wins (LibreOffice would show an empty page of the other kind):
// the mimetype is made to say so, since the packing reads the type from it again, and the log says so.
std::string SettleMediaType(const std::wstring& folder, const std::wstring& path, bool contentIntact,
                            WorkbenchSurface& workbench) {
  const std::string described = DetectPackageMediaType(folder, path);
  if (!contentIntact) return described;
  const std::optional<std::string> byBody = ContentBodyMediaType(folder, path);
  if (!byBody || KindOfMediaType(*byBody) == KindOfMediaType(described)) return described;
  const std::wstring mimetype = PartPath(folder, kMimetypePart);
  const bool mimetypeFound = PathExists(mimetype);
  if (mimetypeFound) ReplaceFileContents(mimetype, *byBody);
  workbench.AppendLogLine(path + (mimetypeFound ? L" its mimetype says it is " : L" its manifest says it is ") +
                              ADocument(KindOfMediaType(described)) + L", but its content.xml holds " +
                              ADocument(KindOfMediaType(*byBody)) + L"; it has been saved as what its content holds....\r\n",
                          kBlack);
  return *byBody;
}

// A protected package opened with the user's password for the rescue, to be locked again after it.
class PasswordRescue {
 public:
  ~PasswordRescue() { WipeSecret(password_); }

  // Asks for the password and opens what it can; false (parts as found) without a password or with a
  // wrong one, which is logged. `locked` becomes the parts that stay as they were found.
  bool Open(const std::wstring& folder, const std::wstring& path, WorkbenchSurface& workbench,
            std::map<std::string, PartEncryption>& locked) {
    if (!workbench.AskPassword(path, password_)) return false;
    for (const std::string& part : ListPackageParts(folder))
      if (!locked.contains(part)) foundClear_.insert(part);
    UnlockedPackage unlocked = UnlockPackage(folder, locked, password_);
    if (!unlocked.passwordMatched) {
      WipeSecret(password_);
      workbench.AppendLogLine(path + L" is password-protected, and the password given does not open it....\r\n", kBlack);
      return false;
    }
    for (const auto& [part, data] : unlocked.stillLocked)
      workbench.AppendLogLine(path + L" " + FromUtf8(part) +
                                  L" could not be opened with the password; it was kept as it was found....\r\n",
                              kBlack);
    models_ = std::move(unlocked.opened);
    locked = std::move(unlocked.stillLocked);
    return true;
  }

  // Locks every part of the rescued package again but those found in the clear, with fresh salts and
  // vectors; the manifest gets their new keys.
  void LockAgain(const std::wstring& folder, const std::wstring& path, WorkbenchSurface& workbench,
                 const std::map<std::string, PartEncryption>& stillLocked) {
    std::vector<std::string> parts;
    for (const std::string& part : ListPackageParts(folder))
      if (part != kMimetypePart && part != kManifestPart && !foundClear_.contains(part) && !stillLocked.contains(part))
        parts.push_back(part);
    const std::vector<std::string> leftClear = LockPackage(folder, parts, models_, stillLocked, password_);
    WipeSecret(password_);
    if (leftClear.empty())
      workbench.AppendLogLine(path + L" is password-protected; the password opened it, and what was rescued is "
                                     L"protected again with the same password....\r\n",
                              kBlack);
    else
      workbench.AppendLogLine(path + L" is password-protected; the password opened it, but " +
                                  std::to_wstring(leftClear.size()) +
                                  L" of its parts could not be protected again and are saved without the password....\r\n",
                              kBlack);
  }

 private:
  std::string password_;
  std::set<std::string> foundClear_;
  std::map<std::string, PartEncryption> models_;
};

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
  std::map<std::string, PartEncryption> lockedParts = ReadLockedParts(folder);
  result.encrypted = !lockedParts.empty();
  PasswordRescue withPassword;
  const bool opened = result.encrypted && withPassword.Open(folder, path, workbench, lockedParts);
  const std::set<std::string> locked = NamesOf(lockedParts);
  // A content.xml that came through whole is the user's document whatever its length, and its body
  // tells the kind better than a mimetype or manifest that disagrees with it.
  const bool contentIntact = !locked.contains(kContentPart) && IsWholeContentWithBody(folder);
  // The type is read before the rescue removes or cuts anything: damaged parts still tell it up to
  // their damage.
  const std::string mediaType = SettleMediaType(folder, path, contentIntact, workbench);
  const DocumentKind kind = KindOfMediaType(mediaType);
  const std::vector<RescuedPart> rescued = RescueXmlParts(folder, kind, locked);
  // The keep rule holds for a mended content.xml too: shorter than the default document, it gives way.
  // An encrypted one is measured by nothing: its bytes are kept whatever their length.
  const bool contentGivesWay = !locked.contains(kContentPart) && !contentIntact && !HasKeptContent(folder);
  const bool contentFound = PathExists(PartPath(folder, kContentPart));
  const bool defaultWritten = contentGivesWay && WriteDefaultContent(folder, kind);
  for (const RescuedPart& part : rescued) {
    workbench.AppendLogLine(path + RescueLine(part, contentGivesWay, kind), kBlack);
    // A content.xml that gave way to the empty document was not mended but lost: it is listed once, as lost.
    if (!(defaultWritten && part.part == kContentPart)) result.mendedParts.push_back(part.part);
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
  if (opened)
    withPassword.LockAgain(folder, path, workbench, lockedParts);
  else if (result.encrypted)
    workbench.AppendLogLine(path + L" is password-protected; its parts were kept as they are, and LibreOffice will "
                                   L"ask for the password....\r\n",
                            kBlack);
  return result;
}
