/*
 * Recognises the first bytes of an OpenDocument package and derives its file extension.
 * ReadDocumentStart checks the local header, then the entry name, then the media type behind it,
 * and passes that type to ExtensionOfMediaType, whose empty result rejects the candidate. Nothing
 * is kept between calls, and the caller's bytes are only read.
 */
#include "carve/document_start.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "carve/zip_records.h"
#include "package/document_type.h"

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kExtensions{{
    {"text", "odt"},
    {"text-template", "ott"},
    {"text-master", "odm"},
    {"text-master-template", "otm"},
    {"text-web", "oth"},
    {"spreadsheet", "ods"},
    {"spreadsheet-template", "ots"},
    {"presentation", "odp"},
    {"presentation-template", "otp"},
    {"graphics", "odg"},
    {"graphics-template", "otg"},
    {"chart", "odc"},
    {"chart-template", "otc"},
    {"formula", "odf"},
    {"formula-template", "otf"},
    {"image", "odi"},
    {"image-template", "oti"},
    {"base", "odb"},
}};

constexpr std::string_view kMimetypeName = "mimetype";
constexpr std::size_t kLongestMediaType = 80;

// Covers the spelling of each kind in kExtensions; an uppercase P, as in a following PK signature,
// ends the scan of an unsized type.
bool IsMediaTypeByte(std::uint8_t c) { return (c >= 'a' && c <= 'z') || c == '-'; }

}  // namespace

std::string ExtensionOfMediaType(const std::string& mediaType) {
  if (mediaType.rfind(kMediaTypePrefix, 0) != 0) return "";
  // The whole remainder must match: "text-web" gives "oth", never "odt" through its first four
  // letters.
  const std::string_view kind = std::string_view(mediaType).substr(kMediaTypePrefix.size());
  for (const auto& [name, extension] : kExtensions)
    if (kind == name) return std::string(extension);
  return "";
}

bool ReadDocumentStart(const std::uint8_t* p, std::size_t available, DocumentStart& start) {
  // The length test comes first, so the signature and the fixed header fields are read within
  // bounds.
  if (available < kLocalHeaderSize + kMimetypeName.size() || ZipRecordAt(p) != ZipRecord::LocalHeader) return false;
  const std::uint16_t method = Le16(p + 8);
  const std::uint32_t packedSize = Le32(p + 18), size = Le32(p + 22);
  const std::uint16_t nameLength = Le16(p + 26), extraLength = Le16(p + 28);
  if (method != 0 || nameLength != kMimetypeName.size() ||
      std::memcmp(p + kLocalHeaderSize, kMimetypeName.data(), kMimetypeName.size()) != 0)
    return false;
  const std::size_t dataAt = kLocalHeaderSize + nameLength + extraLength;
  // The extra field's length comes from the image and can reach 65535, so the prefix comparison
  // needs this bound.
  if (dataAt + kMediaTypePrefix.size() > available) return false;
  // With the sizes in the header they must agree; a streaming writer leaves them 0.
  const bool sized = (Le16(p + 6) & kSizesInDescriptor) == 0 || packedSize != 0;
  // A size shorter than the prefix passes here, but the truncated type then finds no extension.
  if (sized && (packedSize != size || size > kLongestMediaType)) return false;
  std::size_t length = kMediaTypePrefix.size();
  if (std::memcmp(p + dataAt, kMediaTypePrefix.data(), length) != 0) return false;
  if (sized) {
    length = size;
    if (dataAt + length > available) return false;
  } else {
    while (dataAt + length < available && length < kLongestMediaType && IsMediaTypeByte(p[dataAt + length])) ++length;
  }
  std::string mediaType(reinterpret_cast<const char*>(p + dataAt), length);
  std::string extension = ExtensionOfMediaType(mediaType);
  // `start` is written only past this point, so a rejected candidate leaves it unchanged.
  if (extension.empty()) return false;
  start.mediaType = std::move(mediaType);
  start.extension = std::move(extension);
  return true;
}
