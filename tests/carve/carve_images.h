#pragma once
// Small OpenDocument packages and disk images laid out byte by byte for the carving tests: documents
// with or without their central directory, fillers between them, and (for fragmented documents) a
// package cut into cluster-sized pieces with foreign clusters between. Header-only.

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/zip_builder.h"

struct PackagePart {
  std::string name;
  Bytes data;
  bool deflated = true;
};

// A package of `kind` ("text", "graphics", ...): the stored mimetype entry, then `parts`, then (when
// `directory`) its central directory and end record.
inline Bytes MakePackage(const std::string& kind, const std::vector<PackagePart>& parts, bool directory = true) {
  ZipBuilder zip;
  struct Central {
    std::string name;
    std::uint16_t method;
    std::uint32_t crc, packed, size, offset;
  };
  std::vector<Central> central;
  const auto add = [&](const std::string& name, const Bytes& data, bool deflated) {
    const auto offset = static_cast<std::uint32_t>(zip.bytes().size());
    const Bytes packed = deflated ? RawDeflate(data) : data;
    zip.Header(name, {static_cast<std::uint16_t>(deflated ? 8 : 0), 0, static_cast<std::uint32_t>(packed.size()),
                      static_cast<std::uint32_t>(data.size()), {}, Crc32Of(data)},
               packed);
    central.push_back({name, static_cast<std::uint16_t>(deflated ? 8 : 0), Crc32Of(data),
                       static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(data.size()), offset});
  };
  add("mimetype", BytesOf("application/vnd.oasis.opendocument." + kind), false);
  for (const PackagePart& part : parts) add(part.name, part.data, part.deflated);
  if (!directory) return zip.bytes();
  Bytes out = zip.bytes();
  const auto le16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto le32 = [&](std::uint32_t v) {
    le16(v & 0xffff);
    le16(v >> 16);
  };
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  for (const Central& c : central) {
    le32(0x02014b50);
    le16(20);
    le16(20);
    le16(0);
    le16(c.method);
    le32(0);
    le32(c.crc);
    le32(c.packed);
    le32(c.size);
    le16(static_cast<std::uint16_t>(c.name.size()));
    le16(0);
    le16(0);
    le16(0);
    le16(0);
    le32(0);
    le32(c.offset);
    out.insert(out.end(), c.name.begin(), c.name.end());
  }
  const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryOffset);
  le32(0x06054b50);
  le16(0);
  le16(0);
  le16(static_cast<std::uint16_t>(central.size()));
  le16(static_cast<std::uint16_t>(central.size()));
  le32(directorySize);
  le32(directoryOffset);
  le16(0);
  return out;
}

// Longer than the empty document the repair would put in its place (a shorter one gives way to it).
inline Bytes ContentXml(const std::string& kindElement, const std::string& words) {
  std::string paragraphs;
  for (int i = 0; i < 80; ++i) paragraphs += "<text:p>" + words + " " + std::to_string(i) + "</text:p>";
  return BytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                 "<office:body><office:" + kindElement + ">" + paragraphs + "</office:" + kindElement +
                 "></office:body></office:document-content>");
}

inline Bytes MetaXml(const std::string& title) {
  return BytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"><office:meta><dc:title>" +
                 title + "</dc:title></office:meta></office:document-meta>");
}

// A text document whose content says `words`, titled `title` when it is not empty, with a stored picture
// of `pictureSize` bytes of noise (which makes it long enough to cut into pieces).
inline Bytes TextDocument(const std::string& words, const std::string& title = "", std::size_t pictureSize = 0,
                          bool directory = true) {
  std::vector<PackagePart> parts{{"content.xml", ContentXml("text", words)}};
  if (!title.empty()) parts.push_back({"meta.xml", MetaXml(title)});
  if (pictureSize > 0) parts.push_back({"Pictures/noise.png", NoiseBytes(pictureSize, 7), false});
  return MakePackage("text", parts, directory);
}

// Bytes of `size` that hold no ZIP record (the letters of a text file), as a card's other files.
inline Bytes Filler(std::size_t size, char letter = 'x') { return Bytes(size, static_cast<std::uint8_t>(letter)); }

inline Bytes Joined(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A document as a file system with clusters of `cluster` bytes holds it when its clusters are not
// consecutive: the image begins with `lead` clusters of filler, then the document's clusters, cut before
// each cluster number of `cuts` (counted from the document's first cluster) with `gapClusters` foreign
// clusters of noise put in at each cut; the last cluster's slack is zeros, and filler follows.
inline Bytes FragmentedImage(const Bytes& document, std::size_t cluster, const std::vector<std::size_t>& cuts,
                             std::size_t gapClusters, std::size_t lead = 2) {
  Bytes padded = document;
  padded.resize((document.size() + cluster - 1) / cluster * cluster, 0);
  Bytes image = Filler(lead * cluster);
  std::size_t from = 0;
  std::uint32_t seed = 11;
  for (const std::size_t cut : cuts) {
    image.insert(image.end(), padded.begin() + static_cast<std::ptrdiff_t>(from * cluster),
                 padded.begin() + static_cast<std::ptrdiff_t>(cut * cluster));
    const Bytes foreign = NoiseBytes(gapClusters * cluster, seed++);
    image.insert(image.end(), foreign.begin(), foreign.end());
    from = cut;
  }
  image.insert(image.end(), padded.begin() + static_cast<std::ptrdiff_t>(from * cluster), padded.end());
  const Bytes tail = Filler(3 * cluster, 'q');
  image.insert(image.end(), tail.begin(), tail.end());
  return image;
}

// Words that do not repeat, so that content.xml stays long once deflated.
inline std::string ManyWords(std::size_t count, std::uint32_t seed) {
  const Bytes noise = NoiseBytes(count * 3, seed);
  std::string words;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < 3; ++j) words += static_cast<char>('a' + noise[i * 3 + j] % 26);
    words += ' ';
  }
  return words;
}
