#include "package/package_pictures.h"

#include <algorithm>
#include <set>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "package/package_files.h"
#include "package/package_xml.h"
#include "package/xml/xml_stream.h"

namespace {

// The archive writer refuses longer names, and a placeholder that cannot be packed would fail the save.
constexpr std::size_t kMaxPartLength = 259;

// ASCII only: the result must not depend on the locale the program runs in.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "scheme:" as URIs begin (RFC 3986), which also catches a drive letter such as "C:".
bool HasScheme(std::string_view href) {
  const auto colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiLetter(href[0])) return false;
  return std::all_of(href.begin(), href.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::string_view FolderOf(std::string_view part) {
  const auto slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
}

bool IsDocumentPart(std::string_view part) {
  const std::string_view name = part.substr(FolderOf(part).size());
  return name == "content.xml" || name == "styles.xml";
}

void CollectReferences(const std::wstring& folder, std::string_view documentPart, std::set<std::string>& out) {
  const std::string_view documentFolder = FolderOf(documentPart);
  // A partly readable document still names pictures worth keeping a place for, so a fault in it is not
  // a reason to drop the references found before it.
  ForEachStartTag(PartPath(folder, documentPart), [&](const XmlStartTag& tag) {
    if (!tag.Is(kDrawNs, "image") && !tag.Is(kDrawNs, "fill-image")) return true;
    if (const char* href = tag.Attribute(kXlinkNs, "href")) {
      std::string part = ResolvePartReference(documentFolder, href);
      if (!part.empty()) out.insert(std::move(part));
    }
    return true;
  });
}

std::string_view LostPictureBytes() {
  const BuiltinResource* picture = FindBuiltinResource(kPictureLostResourceId);
  if (!picture) return {};
  return {reinterpret_cast<const char*>(picture->data), picture->size};
}

}  // namespace

std::string ResolvePartReference(std::string_view documentFolder, std::string_view href) {
  if (href.empty() || href.front() == '/' || HasScheme(href)) return {};
  if (href.find_first_of("\\#?") != std::string_view::npos) return {};
  std::string part(documentFolder);
  for (std::size_t start = 0; start <= href.size();) {
    const auto end = std::min(href.find('/', start), href.size());
    const std::string_view step = href.substr(start, end - start);
    start = end + 1;
    if (step.empty() || step == ".") continue;
    if (step == "..") return {};
    part.append(step);
    if (end < href.size()) part += '/';
  }
  if (part.empty() || part.back() == '/' || part.size() > kMaxPartLength) return {};
  return part;
}

std::vector<std::string> ReferencedPictures(const std::wstring& folder, const std::vector<std::string>& parts) {
  std::set<std::string> references;
  for (const std::string& part : parts)
    if (IsDocumentPart(part)) CollectReferences(folder, part, references);
  return {references.begin(), references.end()};
}

bool IsLostPicturePlaceholder(const std::wstring& path) {
  const std::string_view placeholder = LostPictureBytes();
  std::string bytes;
  return !placeholder.empty() && ReadSmallFile(path, placeholder.size(), bytes) && bytes == placeholder;
}

std::vector<std::string> PlaceLostPictures(const std::wstring& folder, const std::vector<std::string>& parts) {
  std::vector<std::string> placed;
  const std::string_view bytes = LostPictureBytes();
  if (bytes.empty()) return placed;
  for (const std::string& part : ReferencedPictures(folder, parts)) {
    const std::wstring path = PartPath(folder, part);
    if (PathExists(path) || !MakePartFolders(folder, part)) continue;
    if (WriteNewFile(path, bytes)) placed.push_back(part);
  }
  return placed;
}
