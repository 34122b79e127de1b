#pragma once
// Which kind of OpenDocument package a salvaged folder holds. The damage may take the package's own
// description (mimetype, manifest) while its parts still say what it is, and LibreOffice refuses a
// package whose mimetype, manifest and content disagree, or opens it in the wrong module.

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The document kinds whose empty body the repair can supply; every other media type is treated as a
// drawing, the kind the program began with.
enum class DocumentKind { Text, Spreadsheet, Presentation, Drawing };

inline constexpr std::string_view kMediaTypePrefix = "application/vnd.oasis.opendocument.";

// The file extensions of the packages the program rescues (lower case, without the dot): documents and
// their templates.
inline constexpr std::array<std::string_view, 8> kOpenDocumentExtensions{"odt", "ods", "odp", "odg",
                                                                         "ott", "ots", "otp", "otg"};

// True when `name` ends in one of those extensions after a dot, in any letter case.
bool HasOpenDocumentExtension(std::string_view name);

// The kind a media type names (a template counts as its document); Drawing for anything unknown.
DocumentKind KindOfMediaType(std::string_view mediaType);

// What a document of this kind is called in a log line: "text document", "spreadsheet",
// "presentation" or "drawing".
std::string_view NameOfKind(DocumentKind kind);

// The local name, in the office namespace, of the element inside office:body that holds a document of
// this kind: "text", "spreadsheet", "presentation" or "drawing".
std::string_view BodyElementOf(DocumentKind kind);

// The media type of the package in `folder`, found in this order: the salvaged `mimetype` (when it looks
// like a media type), the manifest's "/" entry, the body of content.xml (else what styles.xml holds),
// and the extension of `sourceName`, the damaged file's name or path; the graphics type when nothing
// tells. A type found in the parts is made the template of its kind when the extension names that
// template. Damaged parts are read up to their damage.
std::string DetectPackageMediaType(const std::wstring& folder, std::wstring_view sourceName);

// The media type the body of `folder`'s content.xml names (the template of its kind when the extension
// of `sourceName` names that template); nullopt when content.xml names no kind.
std::optional<std::string> ContentBodyMediaType(const std::wstring& folder, std::wstring_view sourceName);

// The media type of an embedded object's folder (`objectFolder`, e.g. ".../Object 1"): its own
// mimetype, else its content.xml or styles.xml; "" when nothing tells.
std::string DetectObjectMediaType(const std::wstring& objectFolder);
