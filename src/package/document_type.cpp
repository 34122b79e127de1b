/*
 * Works out a media type from whatever evidence survived in a folder. Each probe (mimetype,
 * manifest, content, styles, extension) gives nullopt when it learns nothing, and the Detect
 * functions take the first answer in a fixed order. Types from the mimetype and manifest are
 * returned as found, while those read from content or styles can still be turned into a template
 * by the file's extension. The kKinds table ties a DocumentKind to its body element, media type
 * and log name, and is searched in both directions.
 */
#include "package/document_type.h"

#include <algorithm>
#include <optional>

#include "archive/wide_text.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/package_xml.h"
#include "package/xml/xml_stream.h"

namespace {

constexpr std::string_view kGraphics = "graphics";
constexpr std::string_view kTemplateSuffix = "-template";
constexpr std::string_view kPresentationNs = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kMathNs = "http://www.w3.org/1998/Math/MathML";

// A salvaged media type is trusted only when it looks like one; anything else (damage, a stray file)
// must not become the package's type.
constexpr std::size_t kMaxMediaTypeLength = 200;

struct KindName {
  DocumentKind kind;
  std::string_view body;  // the office:body child
  // Differs from the body name only for drawings, whose body is "drawing" but whose type ends in
  // "graphics".
  std::string_view type;  // the media type after the common prefix
  std::string_view name;  // in a log line
};

constexpr std::array<KindName, 4> kKinds{{
    {DocumentKind::Text, "text", "text", "text document"},
    {DocumentKind::Spreadsheet, "spreadsheet", "spreadsheet", "spreadsheet"},
    {DocumentKind::Presentation, "presentation", "presentation", "presentation"},
    {DocumentKind::Drawing, "drawing", kGraphics, "drawing"},
}};

const KindName& Known(DocumentKind kind) {
  for (const KindName& known : kKinds)
    if (known.kind == kind) return known;
  // Drawing has to stay the last entry, because it is the fallback.
  return kKinds.back();
}

// office:body children of the kinds without an empty body of their own (embedded objects mostly).
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kOtherBodies{{
    {"chart", "chart"},
    {"image", "image"},
}};

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<ExtensionType, 8> kExtensionTypes{{
    {"odt", "text"},
    {"ott", "text-template"},
    {"ods", "spreadsheet"},
    {"ots", "spreadsheet-template"},
    {"odp", "presentation"},
    {"otp", "presentation-template"},
    {"odg", "graphics"},
    {"otg", "graphics-template"},
}};

// Changes ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal is given no end for b and would read past a shorter
  // one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string FullType(std::string_view type) { return std::string(kMediaTypePrefix) + std::string(type); }

bool LooksLikeMediaType(std::string_view text) {
  // Spaces, control characters and non-ASCII bytes are all refused. A mimetype that ends in a
  // newline therefore fails, and detection moves on to the manifest.
  return !text.empty() && text.size() <= kMaxMediaTypeLength && text.find('/') != std::string_view::npos &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

std::optional<std::string> SalvagedMimetype(const std::wstring& folder) {
  std::string text;
  if (ReadSmallFile(PartPath(folder, kMimetypePart), kMaxMediaTypeLength, text) && LooksLikeMediaType(text))
    return text;
  return std::nullopt;
}

std::optional<std::string> ManifestRootType(const std::wstring& folder) {
  std::optional<std::string> type;
  // The callback returns true to go on to the next tag and false to stop reading.
  ForEachStartTag(PartPath(folder, kManifestPart), [&](const XmlStartTag& tag) {
    if (!tag.Is(kManifestNs, "file-entry")) return true;
    const char* path = tag.Attribute(kManifestNs, "full-path");
    // Only the "/" entry describes the package; the others describe its parts.
    if (!path || std::string_view(path) != "/") return true;
    const char* mediaType = tag.Attribute(kManifestNs, "media-type");
    if (mediaType && LooksLikeMediaType(mediaType)) type = mediaType;
    // The first "/" entry ends the search even when its media type is absent or refused, which
    // leaves the result empty.
    return false;
  });
  return type;
}

// Maps a body element to its full type: "drawing" gives
// application/vnd.oasis.opendocument.graphics. An unknown name gives nullopt.
std::optional<std::string> TypeOfBody(std::string_view local) {
  for (const KindName& kind : kKinds)
    if (kind.body == local) return FullType(kind.type);
  for (const auto& [body, type] : kOtherBodies)
    if (body == local) return FullType(type);
  return std::nullopt;
}

// content.xml names its kind in the first element inside office:body; a formula object's content is a
// MathML document.
std::optional<std::string> ContentType(const std::wstring& folder) {
  std::optional<std::string> type;
  bool inBody = false;
  // A math element counts only as the root, so one found deeper in a document does not make it a
  // formula.
  bool first = true;
  ForEachStartTag(PartPath(folder, "content.xml"), [&](const XmlStartTag& tag) {
    if (first && tag.Is(kMathNs, "math")) {
      type = FullType("formula");
      return false;
    }
    first = false;
    // This test comes before inBody is updated, so it sees the tag after office:body. For a text
    // document, the root passes, body sets inBody, and office:text then gives the type and ends
    // the scan.
    if (inBody) {
      // An element from another namespace leaves the type empty, and the scan still stops.
      if (tag.Namespace() == kOfficeNs) type = TypeOfBody(tag.LocalName());
      return false;
    }
    inBody = tag.Is(kOfficeNs, "body");
    return true;
  });
  return type;
}

// styles.xml holds no body, but each module writes settings only it has: presentation page layouts and
// notes pages (Impress), the outline and note settings (Writer), cell styles (Calc), the layer set
// (Draw, which Impress writes too, so it counts last).
std::optional<std::string> StylesType(const std::wstring& folder) {
  // The marks are gathered over the whole file because their order there says nothing about their
  // weight: a layer set followed by a table-cell style means a spreadsheet, not a drawing.
  bool presentation = false, text = false, spreadsheet = false, drawing = false;
  ForEachStartTag(PartPath(folder, "styles.xml"), [&](const XmlStartTag& tag) {
    if (tag.Is(kPresentationNs, "notes") || tag.Is(kStyleNs, "presentation-page-layout")) {
      presentation = true;
      // Nothing outranks a presentation mark, so the rest need not be read.
      return false;
    }
    if (tag.Is(kTextNs, "outline-style") || tag.Is(kTextNs, "notes-configuration")) text = true;
    if (tag.Is(kStyleNs, "default-style") || tag.Is(kStyleNs, "style")) {
      const char* family = tag.Attribute(kStyleNs, "family");
      if (family && std::string_view(family) == "table-cell") spreadsheet = true;
    }
    if (tag.Is(kDrawNs, "layer-set")) drawing = true;
    return true;
  });
  if (presentation) return FullType("presentation");
  // Tested before the spreadsheet mark, so a text document that also has table-cell styles stays a
  // text document.
  if (text) return FullType("text");
  if (spreadsheet) return FullType("spreadsheet");
  if (drawing) return FullType(kGraphics);
  return std::nullopt;
}

std::optional<std::string> TypeOfExtension(std::wstring_view sourceName) {
  // Both separators are cut off first, so a dot in a folder name is not taken for an extension:
  // "/a.b/report" has none.
  const auto slash = sourceName.find_last_of(L"/\\");
  const std::wstring_view name = slash == std::wstring_view::npos ? sourceName : sourceName.substr(slash + 1);
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return std::nullopt;
  const std::string extension = ToUtf8(std::wstring(name.substr(dot + 1)));
  for (const ExtensionType& known : kExtensionTypes)
    if (EqualsIgnoringCase(known.extension, extension)) return FullType(known.type);
  return std::nullopt;
}

// The parts cannot tell a template from its document; the extension can.
std::string WithTemplateOf(const std::string& found, const std::optional<std::string>& byExtension) {
  // A found text type becomes text-template when the extension is ott. With ots the two disagree,
  // and the type found in the parts stands.
  const std::string asTemplate = found + std::string(kTemplateSuffix);
  return byExtension && *byExtension == asTemplate ? asTemplate : found;
}

}  // namespace

bool HasOpenDocumentExtension(std::string_view name) {
  // Only the part after the last dot counts, so "a.odt.bak" is refused.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(kOpenDocumentExtensions.begin(), kOpenDocumentExtensions.end(),
                     [&](std::string_view known) { return EqualsIgnoringCase(known, extension); });
}

DocumentKind KindOfMediaType(std::string_view mediaType) {
  if (!mediaType.starts_with(kMediaTypePrefix)) return DocumentKind::Drawing;
  std::string_view type = mediaType.substr(kMediaTypePrefix.size());
  // "text-template" becomes "text" and so matches the Text entry.
  if (type.ends_with(kTemplateSuffix)) type.remove_suffix(kTemplateSuffix.size());
  for (const KindName& kind : kKinds)
    if (kind.type == type) return kind.kind;
  // Types with no entry in kKinds, such as chart or formula, end here as well.
  return DocumentKind::Drawing;
}

std::string_view BodyElementOf(DocumentKind kind) { return Known(kind).body; }

std::string_view NameOfKind(DocumentKind kind) { return Known(kind).name; }

std::string DetectPackageMediaType(const std::wstring& folder, std::wstring_view sourceName) {
  // A well-formed mimetype settles the matter at once; it is not compared with the content or the
  // extension.
  if (std::optional<std::string> type = SalvagedMimetype(folder)) return *type;
  if (std::optional<std::string> type = ManifestRootType(folder)) return *type;
  // Worked out ahead of the part probes because it serves twice: to pick the template form of what
  // they find, and as the answer when they find nothing.
  const std::optional<std::string> byExtension = TypeOfExtension(sourceName);
  if (std::optional<std::string> type = ContentType(folder)) return WithTemplateOf(*type, byExtension);
  if (std::optional<std::string> type = StylesType(folder)) return WithTemplateOf(*type, byExtension);
  return byExtension ? *byExtension : FullType(kGraphics);
}

std::optional<std::string> ContentBodyMediaType(const std::wstring& folder, std::wstring_view sourceName) {
  const std::optional<std::string> type = ContentType(folder);
  // Neither styles.xml nor the extension can stand in here. The extension only chooses between a
  // document and its template once the content has named a kind.
  if (!type) return std::nullopt;
  return WithTemplateOf(*type, TypeOfExtension(sourceName));
}

// An object folder has no file name to go by, so no extension is tried and no template is chosen.
// The manifest is not consulted either.
std::string DetectObjectMediaType(const std::wstring& objectFolder) {
  if (std::optional<std::string> type = SalvagedMimetype(objectFolder)) return *type;
  if (std::optional<std::string> type = ContentType(objectFolder)) return *type;
  // Unlike DetectPackageMediaType, this does not fall back to graphics, so callers must expect an
  // empty string.
  return StylesType(objectFolder).value_or(std::string());
}
