#pragma once
// One encrypted part of a password-protected package, opened and locked as LibreOffice does, with
// OpenSSL's libcrypto. The part's bytes are its data compressed (raw DEFLATE) and then encrypted: the key
// comes from PBKDF2 (HMAC-SHA1, the manifest's salt and count) over a start key, the SHA-256 or SHA-1 of
// the password's UTF-8; the cipher is AES-256-CBC (padding as XML Encryption pads) or, in older packages,
// Blowfish-CFB; the manifest's checksum is the SHA-256 or SHA-1 of the first kilobyte of the decrypted,
// still compressed data, so a wrong password shows before anything is written.
//
// Both directions stream through bounded buffers: a part costs the same memory whatever its size.

#include <string>
#include <string_view>

#include "package/locked/locked_parts.h"

enum class UnlockState {
  Opened,       // the checksum matched and the whole part was written in the clear
  OpenedCut,    // the checksum matched; the part's data breaks off, and what came before the break was
                // written (an XML part only; the rest of the rescue mends it)
  Damaged,      // the checksum matched, but nothing could be made of the data
  WrongKey,     // the checksum does not match: a wrong password, or damage within the first kilobyte
  Unsupported,  // algorithms this program does not know (the part stays as it is)
  Failed,       // the part could not be read, or its clear form not written
};

// Decrypts and inflates the part at `lockedPath` into `clearPath` (which appears only when something was
// written). `keepPrefix`: on a break in the data, keep what inflated before it (for XML parts).
UnlockState UnlockPart(const std::wstring& lockedPath, const PartEncryption& data, std::string_view password,
                       const std::wstring& clearPath, bool keepPrefix);

// Compresses and encrypts the clear part at `clearPath` into `lockedPath` with the algorithms of `data`
// and a fresh salt and initialisation vector, which it sets together with the size and the checksum. False
// when the part could not be read, written or encrypted (nothing is then written).
bool LockPart(const std::wstring& clearPath, std::string_view password, PartEncryption& data,
              const std::wstring& lockedPath);

// Overwrites a password (or any secret) before its memory is given back, then empties it.
void WipeSecret(std::string& secret);
