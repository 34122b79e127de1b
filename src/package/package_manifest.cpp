#include "package/package_manifest.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "archive/wide_text.h"
#include "package/document_type.h"
#include "package/package_files.h"
#include "package/package_xml.h"
#include "package/xml/xml_stream.h"

namespace {

constexpr std::string_view kRootPath = "/";
constexpr std::size_t kLargestManifest = 8 * 1024 * 1024;

struct ExtensionType {
  std::string_view extension;
  std::string_view mediaType;
};

constexpr std::array<ExtensionType, 14> kMediaTypes{{
    {"xml", "text/xml"},      {"rdf", "application/rdf+xml"}, {"png", "image/png"},
    {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},         {"jpe", "image/jpeg"},
    {"gif", "image/gif"},     {"bmp", "image/bmp"},           {"svg", "image/svg+xml"},
    {"emf", "image/x-emf"},   {"wmf", "image/x-wmf"},         {"tif", "image/tiff"},
    {"tiff", "image/tiff"},   {"pdf", "application/pdf"},
}};

// Files LibreOffice writes without an extension, by where they stand.
struct NamedType {
  std::string_view prefix;  // the part name, or its folder with '/'
  std::string_view mediaType;
};

constexpr std::array<NamedType, 2> kNamedTypes{{
    {"ObjectReplacements/", "application/x-openoffice-gdimetafile;windows_formatname=\"GDIMetaFile\""},
    {"layout-cache", "application/binary"},
}};

bool IsUtf8(std::string_view bytes) {
  const std::wstring text = FromUtf8(bytes);
  return std::none_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; });
}

bool IsFolderPath(std::string_view path) { return !path.empty() && path.back() == '/'; }

// Entries that neither count for nor against a match, and stay as they were in a rewrite: folders
// (LibreOffice loads packages that list folders the archive lacks), and the two files a manifest need
// not list but some writers do.
bool IsKeptAsItWas(std::string_view path) {
  return IsFolderPath(path) || path == kMimetypePart || path == kManifestPart;
}

std::set<std::string> ListableParts(const std::vector<std::string>& parts) {
  std::set<std::string> listable;
  for (const std::string& part : parts)
    if (part != kMimetypePart && part != kManifestPart && IsUtf8(part)) listable.insert(part);
  return listable;
}

bool IsFileEntry(const pugi::xml_node& node) {
  return IsElement(node, ScopeAt(node), kManifestNs, "file-entry");
}

pugi::xml_attribute ManifestAttribute(const pugi::xml_node& element, std::string_view name) {
  return FindAttribute(element, ScopeAt(element), kManifestNs, name);
}

std::string_view FullPathOf(const pugi::xml_node& entry) { return ManifestAttribute(entry, "full-path").value(); }

// The old manifest's root element when it can be read as a manifest; null otherwise.
pugi::xml_node ReadableRoot(const pugi::xml_document& document, const pugi::xml_parse_result& parsed) {
  if (!parsed) return {};
  const pugi::xml_node root = document.document_element();
  return IsElement(root, ScopeAt(root), kManifestNs, "manifest") ? root : pugi::xml_node{};
}

// The folders of embedded objects (a folder holding a content.xml or styles.xml, e.g. "Object 1/")
// with the media type each one's own parts give; an object whose type nothing tells is left out.
std::map<std::string, std::string> EmbeddedObjects(const std::wstring& folder, const std::set<std::string>& listable) {
  std::map<std::string, std::string> objects;
  for (const std::string& part : listable) {
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string_view name = std::string_view(part).substr(slash + 1);
    if (name != "content.xml" && name != "styles.xml") continue;
    const std::string object = part.substr(0, slash + 1);
    if (objects.contains(object)) continue;
    const std::string type = DetectObjectMediaType(PartPath(folder, part.substr(0, slash)));
    if (!type.empty()) objects.emplace(object, type);
  }
  return objects;
}

bool ListsExactly(const pugi::xml_node& root, const std::set<std::string>& listable,
                  const std::map<std::string, std::string>& objects, std::string_view packageType) {
  bool hasRoot = false;
  std::set<std::string> listed, listedObjects;
  for (const pugi::xml_node& entry : root.children()) {
    if (!IsFileEntry(entry)) continue;
    const std::string_view path = FullPathOf(entry);
    if (path == kRootPath)
      hasRoot = ManifestAttribute(entry, "media-type").value() == packageType;
    else if (objects.contains(std::string(path)))
      listedObjects.emplace(path);
    else if (!IsKeptAsItWas(path))
      listed.emplace(path);
  }
  return hasRoot && listed == listable && listedObjects.size() == objects.size();
}

// The prefix the new manifest's own elements and attributes use: one the root already binds to the
// manifest namespace, else "manifest", declared on the root.
std::string ManifestPrefix(pugi::xml_node root) {
  for (const pugi::xml_attribute& attribute : root.attributes()) {
    const std::string_view name = attribute.name();
    if (name.starts_with("xmlns:") && attribute.value() == kManifestNs) return std::string(name.substr(6));
  }
  std::string prefix = "manifest";
  while (root.attribute(("xmlns:" + prefix).c_str())) prefix += '_';
  root.append_attribute(("xmlns:" + prefix).c_str()) = std::string(kManifestNs).c_str();
  return prefix;
}

class ManifestBuilder {
 public:
  ManifestBuilder(const pugi::xml_node& oldRoot, std::string_view version) {
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    root_ = document_.append_child(oldRoot ? oldRoot.name() : "manifest:manifest");
    for (const pugi::xml_attribute& attribute : oldRoot.attributes()) root_.append_copy(attribute);
    prefix_ = ManifestPrefix(root_);
    if (!oldRoot && !version.empty()) root_.append_attribute(Name("version").c_str()) = std::string(version).c_str();
  }

  void AddRootEntry(const pugi::xml_node& oldEntry, std::string_view version, std::string_view packageType) {
    if (oldEntry) {
      pugi::xml_node entry = root_.append_copy(oldEntry);
      pugi::xml_attribute type = ManifestAttribute(entry, "media-type");
      if (!type) type = entry.append_attribute(Name("media-type").c_str());
      type = std::string(packageType).c_str();
      return;
    }
    pugi::xml_node entry = root_.append_child(Name("file-entry").c_str());
    entry.append_attribute(Name("full-path").c_str()) = std::string(kRootPath).c_str();
    if (!version.empty()) entry.append_attribute(Name("version").c_str()) = std::string(version).c_str();
    entry.append_attribute(Name("media-type").c_str()) = std::string(packageType).c_str();
  }

  void Keep(const pugi::xml_node& node) { root_.append_copy(node); }

  void AddEntry(const std::string& path, std::string_view mediaType) {
    pugi::xml_node entry = root_.append_child(Name("file-entry").c_str());
    entry.append_attribute(Name("full-path").c_str()) = path.c_str();
    entry.append_attribute(Name("media-type").c_str()) = std::string(mediaType).c_str();
  }

  std::string Text() const {
    std::ostringstream out;
    document_.save(out, " ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
  }

 private:
  std::string Name(std::string_view local) const { return prefix_ + ":" + std::string(local); }

  pugi::xml_document document_;
  pugi::xml_node root_;
  std::string prefix_;
};

pugi::xml_node OldRootEntry(const pugi::xml_node& root) {
  for (const pugi::xml_node& entry : root.children())
    if (IsFileEntry(entry) && FullPathOf(entry) == kRootPath) return entry;
  return {};
}

// The version the rewritten manifest declares: the old manifest's, else the one content.xml declares,
// because a manifest states the version of the document it describes (none for a document without one).
std::string ManifestVersion(const std::wstring& folder, const pugi::xml_node& oldRoot) {
  if (const pugi::xml_attribute version = ManifestAttribute(oldRoot, "version")) return version.value();
  std::string version;
  ForEachStartTag(PartPath(folder, "content.xml"), [&](const XmlStartTag& root) {
    if (const char* value = root.Attribute(kOfficeNs, "version")) version = value;
    return false;  // only the root element states it
  });
  return version;
}

std::string RewrittenManifest(const std::wstring& folder, const pugi::xml_node& oldRoot,
                              const std::set<std::string>& listable, const std::map<std::string, std::string>& objects,
                              std::string_view packageType) {
  const std::string version = ManifestVersion(folder, oldRoot);
  ManifestBuilder builder(oldRoot, version);
  builder.AddRootEntry(OldRootEntry(oldRoot), version, packageType);
  std::set<std::string> pending = listable;
  std::map<std::string, std::string> pendingObjects = objects;
  for (const pugi::xml_node& node : oldRoot.children()) {
    if (node.type() == pugi::node_pcdata) continue;  // layout whitespace; the builder indents anew
    if (!IsFileEntry(node)) {
      builder.Keep(node);
      continue;
    }
    const std::string path(FullPathOf(node));
    if (path == kRootPath) continue;
    pendingObjects.erase(path);
    if (IsKeptAsItWas(path) || pending.erase(path) == 1) builder.Keep(node);
  }
  for (const auto& [object, type] : pendingObjects) builder.AddEntry(object, type);
  for (const std::string& part : pending) builder.AddEntry(part, MediaTypeOfPart(part));
  return builder.Text();
}

}  // namespace

std::string_view MediaTypeOfPart(std::string_view part) {
  for (const NamedType& named : kNamedTypes)
    if (named.prefix.ends_with('/') ? part.starts_with(named.prefix) : part == named.prefix) return named.mediaType;
  const auto dot = part.rfind('.');
  if (dot == std::string_view::npos || part.find('/', dot) != std::string_view::npos) return {};
  std::string extension(part.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // the same in every locale
  for (const ExtensionType& known : kMediaTypes)
    if (known.extension == extension) return known.mediaType;
  return {};
}

std::string ManifestListing(const std::wstring& folder, const std::vector<std::string>& parts,
                            std::string_view packageType) {
  const std::set<std::string> listable = ListableParts(parts);
  // A manifest lists one short entry per file; one beyond this size is no manifest worth keeping and is
  // written anew rather than loaded whole.
  std::string oldText;
  pugi::xml_document old;
  pugi::xml_parse_result parsed;
  if (ReadSmallFile(PartPath(folder, kManifestPart), kLargestManifest, oldText))
    parsed = old.load_buffer(oldText.data(), oldText.size());
  const pugi::xml_node oldRoot = ReadableRoot(old, parsed);
  const std::map<std::string, std::string> objects = EmbeddedObjects(folder, listable);
  if (oldRoot && ListsExactly(oldRoot, listable, objects, packageType)) return {};
  return RewrittenManifest(folder, oldRoot, listable, objects, packageType);
}

bool MakeManifestMatch(const std::wstring& folder, const std::vector<std::string>& parts,
                       std::string_view packageType) {
  const std::string text = ManifestListing(folder, parts, packageType);
  if (text.empty()) return false;
  return MakePartFolders(folder, kManifestPart) && ReplaceFileContents(PartPath(folder, kManifestPart), text);
}
