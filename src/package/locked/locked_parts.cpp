/*
 * Finds out which parts are encrypted and with what settings, and judges from a file's bytes
 * whether it looks encrypted at all. ReadLockedParts goes through the manifest's start tags in
 * document order and carries the current entry from one tag to the next. LockedWithoutKeys
 * combines both views: no encryption data for the content part, yet cipher-like bytes in its file.
 */
#include "package/locked/locked_parts.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "package/file_io.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/package_xml.h"
#include "package/xml/xml_stream.h"

namespace {

constexpr std::string_view kContentPart = "content.xml";
constexpr std::size_t kSampleSize = 4096;
constexpr long long kSmallestSample = 64;  // fewer bytes tell too little either way

std::string AttributeText(const XmlStartTag& tag, std::string_view name) {
  const char* value = tag.Attribute(kManifestNs, name);
  return value ? value : "";
}

unsigned AttributeNumber(const XmlStartTag& tag, std::string_view name) {
  const char* value = tag.Attribute(kManifestNs, name);
  // A missing attribute and one that does not start with a number both give 0, which
  // PartEncryption takes as not given.
  return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : 0;
}

}  // namespace

std::map<std::string, PartEncryption> ReadLockedParts(const std::wstring& folder) {
  std::map<std::string, PartEncryption> locked;
  std::string current;  // the file entry whose children are being read
  std::uint64_t currentSize = 0;
  // Points into the map; it stays valid while further parts are added, because std::map does not
  // move its elements.
  PartEncryption* data = nullptr;
  ForEachStartTag(PartPath(folder, kManifestPart), [&](const XmlStartTag& tag) {
    if (tag.Namespace() != kManifestNs) return true;
    const std::string_view name = tag.LocalName();
    if (name == "file-entry") {
      current = AttributeText(tag, "full-path");
      const char* size = tag.Attribute(kManifestNs, "size");
      currentSize = size ? std::strtoull(size, nullptr, 10) : 0;
      // Without this reset, a stray algorithm tag under an entry that is not encrypted would
      // overwrite the previous part's data.
      data = nullptr;
    } else if (name == "encryption-data" && !current.empty()) {
      data = &locked[current];
      // The size stands on the enclosing file entry, so it was remembered from there.
      data->size = currentSize;
      data->checksumType = AttributeText(tag, "checksum-type");
      data->checksum = AttributeText(tag, "checksum");
    } else if (data && name == "algorithm") {
      data->algorithm = AttributeText(tag, "algorithm-name");
      data->initialisationVector = AttributeText(tag, "initialisation-vector");
    } else if (data && name == "start-key-generation") {
      data->startKeyGeneration = AttributeText(tag, "start-key-generation-name");
      data->startKeySize = AttributeNumber(tag, "key-size");
    } else if (data && name == "key-derivation") {
      data->keyDerivation = AttributeText(tag, "key-derivation-name");
      data->keySize = AttributeNumber(tag, "key-size");
      data->iterationCount = AttributeNumber(tag, "iteration-count");
      data->salt = AttributeText(tag, "salt");
    }
    return true;
  });
  return locked;
}

bool LooksEncrypted(const std::wstring& path) {
  UniqueFd file = OpenForReading(path);
  if (!file.valid()) return false;
  unsigned char head[kSampleSize];
  const long long read = ReadAt(file.get(), head, sizeof head, 0);
  if (read < kSmallestSample) return false;
  const auto count = static_cast<std::size_t>(read);
  // Skips a UTF-8 byte-order mark so that the test for '<' sees the first real character.
  std::size_t at = count >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (at < count && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) ++at;
  if (at < count && head[at] == '<') return false;
  // Cipher output uses every byte value about equally: n random bytes show 256 * (1 - e^(-n/256))
  // distinct values on average. Text, even garbled text, shows far fewer.
  std::array<bool, 256> seen{};
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (!seen[head[i]]) {
      seen[head[i]] = true;
      ++distinct;
    }
  const double expected = 256.0 * (1.0 - std::exp(-static_cast<double>(count) / 256.0));
  // A full sample of 4096 bytes is expected to show about 256 distinct values and needs 205; the
  // smallest, 64 bytes, is expected to show about 56.6 and needs 46. The margin of a fifth allows
  // for chance.
  return static_cast<double>(distinct) >= 0.8 * expected;
}

bool LockedWithoutKeys(const std::wstring& folder) {
  return !ReadLockedParts(folder).contains(std::string(kContentPart)) && LooksEncrypted(PartPath(folder, kContentPart));
}
