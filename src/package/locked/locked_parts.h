#pragma once
// The parts of a password-protected package. LibreOffice encrypts each part on its own and keeps what
// opens it (the algorithm, its initialisation vector, the key derivation's salt and count, a checksum of
// the first kilobyte) in the part's manifest entry, as manifest:encryption-data. Such a part's bytes are
// not the part itself: nothing may inflate, mend or replace them, and without its manifest entry nobody
// can ever read them again.

#include <cstdint>
#include <map>
#include <string>

// One part's manifest:encryption-data, as the manifest spells it (binary values still in base64).
struct PartEncryption {
  std::uint64_t size = 0;           // manifest:size, the part's length before compression and encryption
  std::string checksumType;         // e.g. "urn:...#sha256-1k" or "SHA1/1K"
  std::string checksum;             // base64
  std::string algorithm;            // e.g. "http://www.w3.org/2001/04/xmlenc#aes256-cbc" or "Blowfish CFB"
  std::string initialisationVector; // base64
  std::string startKeyGeneration;   // e.g. "http://www.w3.org/2000/09/xmldsig#sha256"; empty: SHA-1
  unsigned startKeySize = 0;        // 0 when not given
  std::string keyDerivation;        // "PBKDF2"
  unsigned keySize = 0;             // 0 when not given (16 for the older Blowfish packages)
  unsigned iterationCount = 0;
  std::string salt;                 // base64
};

// Every part of `folder`'s META-INF/manifest.xml whose entry carries manifest:encryption-data, by its
// full path. A damaged manifest is read up to its damage: the entries before it still open their parts.
std::map<std::string, PartEncryption> ReadLockedParts(const std::wstring& folder);

// True when `folder` is a protected package whose keys went with its manifest: its content.xml is there
// and looks encrypted, yet the manifest (gone, or cut before that entry) gives it no encryption data.
bool LockedWithoutKeys(const std::wstring& folder);

// True when the file at `path` looks like cipher output rather than a damaged XML part: its first bytes
// cannot begin an XML document (after an optional byte-order mark and white space, the first character
// is not '<'), and its first 4 KiB (at least 64 bytes) use nearly as many distinct byte values as random
// bytes would. A damaged but unprotected part is text up to its damage: extraction keeps only what inflated.
bool LooksEncrypted(const std::wstring& path);
