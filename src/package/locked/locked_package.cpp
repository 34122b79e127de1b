/*
 * Decrypts the parts of an unpacked package in place and later encrypts them again, keeping the
 * manifest in step. UnlockPackage runs UnlockPart over the listed parts and sorts them by outcome,
 * together with their encryption data, which can later serve LockPackage as models. LockPackage
 * loads the manifest, encrypts the parts one by one while gathering their new data, and then
 * rewrites the manifest's entries in a single pass.
 */
#include "package/locked/locked_package.h"

#include <pugixml.hpp>

#include <sstream>

#include "package/locked/part_cipher.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/package_xml.h"
#include "package/xml/xml_rescue.h"

namespace {

constexpr std::size_t kLargestManifest = 8 * 1024 * 1024;

// The prefix the manifest binds to its namespace ("manifest" as LibreOffice writes it).
std::string ManifestPrefixOf(const pugi::xml_node& root) {
  for (const pugi::xml_attribute& attribute : root.attributes()) {
    const std::string_view name = attribute.name();
    // Cuts off the six characters of "xmlns:", so a declaration of xmlns:m gives "m".
    if (name.starts_with("xmlns:") && attribute.value() == kManifestNs) return std::string(name.substr(6));
  }
  return "manifest";
}

// Writes names with the prefix found on the root, so that new elements fall in the same namespace
// as the entries around them. What is to be removed is looked up by namespace through the entry's
// scope instead.
class EncryptionDataWriter {
 public:
  explicit EncryptionDataWriter(std::string prefix) : prefix_(std::move(prefix)) {}

  // Replaces what `entry` says of its encryption with `data`; without `data`, takes it away.
  void Set(pugi::xml_node entry, const PartEncryption* data) const {
    const NamespaceScope scope = ScopeAt(entry);
    for (pugi::xml_node child = entry.first_child(); child;) {
      // Taken before the removal, because a removed node no longer leads to its sibling.
      const pugi::xml_node next = child.next_sibling();
      if (IsElement(child, scope, kManifestNs, "encryption-data")) entry.remove_child(child);
      child = next;
    }
    // Removed even when new data follows, since append_attribute would add a second attribute of
    // the same name.
    if (const pugi::xml_attribute size = FindAttribute(entry, scope, kManifestNs, "size")) entry.remove_attribute(size);
    if (!data) return;
    entry.append_attribute(Name("size").c_str()) = std::to_string(data->size).c_str();
    pugi::xml_node encryption = entry.append_child(Name("encryption-data").c_str());
    Add(encryption, "checksum-type", data->checksumType);
    Add(encryption, "checksum", data->checksum);
    pugi::xml_node algorithm = encryption.append_child(Name("algorithm").c_str());
    Add(algorithm, "algorithm-name", data->algorithm);
    Add(algorithm, "initialisation-vector", data->initialisationVector);
    // An empty name means the SHA-1 default, so the element is left out and the entry reads back
    // as it was.
    if (!data->startKeyGeneration.empty()) {
      pugi::xml_node start = encryption.append_child(Name("start-key-generation").c_str());
      Add(start, "start-key-generation-name", data->startKeyGeneration);
      if (data->startKeySize != 0) Add(start, "key-size", std::to_string(data->startKeySize));
    }
    pugi::xml_node derivation = encryption.append_child(Name("key-derivation").c_str());
    Add(derivation, "key-derivation-name", data->keyDerivation);
    // Zero stands for a size that was not given; writing it out would turn it into a claim.
    if (data->keySize != 0) Add(derivation, "key-size", std::to_string(data->keySize));
    Add(derivation, "iteration-count", std::to_string(data->iterationCount));
    Add(derivation, "salt", data->salt);
  }

 private:
  std::string Name(std::string_view local) const { return prefix_ + ":" + std::string(local); }
  void Add(pugi::xml_node element, std::string_view local, const std::string& value) const {
    element.append_attribute(Name(local).c_str()) = value.c_str();
  }

  std::string prefix_;
};

bool LoadManifest(const std::wstring& folder, pugi::xml_document& manifest) {
  std::string text;
  // parse_declaration keeps the XML declaration as a node, so that saving writes it back.
  // load_buffer parses its own copy, so the text may go when this returns. A manifest without a
  // root element counts as a failure.
  return ReadSmallFile(PartPath(folder, kManifestPart), kLargestManifest, text) &&
         manifest.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration) &&
         manifest.document_element();
}

// Gives each manifest entry the encryption data of `locked` for its part, and none to every other.
bool WriteEncryptionData(const std::wstring& folder, pugi::xml_document& manifest,
                         const std::map<std::string, PartEncryption>& locked) {
  const pugi::xml_node root = manifest.document_element();
  const EncryptionDataWriter writer(ManifestPrefixOf(root));
  for (pugi::xml_node entry : root.children()) {
    const NamespaceScope scope = ScopeAt(entry);
    if (!IsElement(entry, scope, kManifestNs, "file-entry")) continue;
    const auto found = locked.find(FindAttribute(entry, scope, kManifestNs, "full-path").value());
    // A null pointer strips the entry of a part that is now in the clear; otherwise a reader would
    // try to decrypt plain data.
    writer.Set(entry, found == locked.end() ? nullptr : &found->second);
  }
  std::ostringstream out;
  manifest.save(out, " ", pugi::format_indent, pugi::encoding_utf8);
  return ReplaceFileContents(PartPath(folder, kManifestPart), out.str());
}

// Picks the part's own data, then content.xml's, then the first by name: with models for
// "content.xml" and "styles.xml", a part "settings.xml" gets those of "content.xml". The pointer
// leads into the models map and is null only when that map is empty.
const PartEncryption* ModelFor(const std::string& part, const std::map<std::string, PartEncryption>& models) {
  for (const std::string& candidate : {part, std::string("content.xml")})
    if (const auto found = models.find(candidate); found != models.end()) return &found->second;
  return models.empty() ? nullptr : &models.begin()->second;
}

}  // namespace

UnlockedPackage UnlockPackage(const std::wstring& folder, const std::map<std::string, PartEncryption>& locked,
                              std::string_view password) {
  UnlockedPackage result;
  std::map<std::string, UnlockState> states;
  for (const auto& [part, data] : locked) {
    const std::wstring path = PartPath(folder, part);
    // A part skipped here ends up in neither of the result's maps.
    if (!PathExists(path)) continue;  // listed, but its entry was never found
    // The part is read from and written to the same path: UnlockPart works into a temporary file
    // and replaces the original only on success. Broken data is kept up to the break for XML parts
    // alone; another broken part stays encrypted.
    const UnlockState state = UnlockPart(path, data, password, path, IsXmlPartName(part));
    states[part] = state;
    // Damaged proves the password too, because UnlockPart returns it only after the checksum has
    // matched.
    if (state == UnlockState::Opened || state == UnlockState::OpenedCut || state == UnlockState::Damaged)
      result.passwordMatched = true;
  }
  for (const auto& [part, state] : states) {
    const PartEncryption& data = locked.at(part);
    if (state == UnlockState::Opened || state == UnlockState::OpenedCut) {
      result.opened[part] = data;
      if (state == UnlockState::OpenedCut) result.cut.push_back(part);
    } else {
      // Damaged parts land here along with wrong keys, unsupported schemes and failures, as their
      // files were not replaced.
      result.stillLocked[part] = data;
    }
  }
  return result;
}

std::vector<std::string> LockPackage(const std::wstring& folder, const std::vector<std::string>& parts,
                                     const std::map<std::string, PartEncryption>& models,
                                     const std::map<std::string, PartEncryption>& stillLocked,
                                     std::string_view password) {
  std::vector<std::string> leftClear;
  // Starts from the parts that stayed encrypted, since WriteEncryptionData strips the entry of
  // each part missing from this map.
  std::map<std::string, PartEncryption> locked = stillLocked;
  // No part is locked that the manifest could not then give its keys to.
  pugi::xml_document manifest;
  // Nothing has been encrypted yet, so the whole list is returned as left in the clear.
  if (!LoadManifest(folder, manifest)) return parts;
  for (const std::string& part : parts) {
    const PartEncryption* model = ModelFor(part, models);
    // A copy, because LockPart overwrites the size, salt, initialisation vector, iteration count
    // and checksum while the model must stay usable for the next part.
    PartEncryption data = model ? *model : PartEncryption{};
    const std::wstring path = PartPath(folder, part);
    if (model && LockPart(path, password, data, path))
      locked[part] = data;
    else
      leftClear.push_back(part);
  }
  WriteEncryptionData(folder, manifest, locked);
  return leftClear;
}
