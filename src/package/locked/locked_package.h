#pragma once
// A password-protected package opened with its password for the rescue, and locked again afterwards
// with the same password, so that a rescue never removes the user's protection unasked.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "package/locked/locked_parts.h"

struct UnlockedPackage {
  bool passwordMatched = false;  // some part's checksum matched: the password is the right one
  std::map<std::string, PartEncryption> opened;       // parts now in the clear, with the data they had
  std::map<std::string, PartEncryption> stillLocked;  // parts kept as found (damaged first kilobyte,
                                                      // unknown algorithms, nothing readable)
  std::vector<std::string> cut;  // opened XML parts whose data broke off: only what came before is kept
};

// Opens every part of `locked` (as ReadLockedParts gives them) in `folder` with `password`. A wrong
// password changes nothing. A part that cannot be opened stays as it was found.
UnlockedPackage UnlockPackage(const std::wstring& folder, const std::map<std::string, PartEncryption>& locked,
                              std::string_view password);

// Encrypts each of `parts` in `folder` with `password`, using the algorithms of the part's own earlier
// encryption data in `models` (else those of content.xml's, else of any), with a fresh salt and
// initialisation vector; then gives the manifest's entries the new encryption data, keeps the data of
// the parts in `stillLocked`, and takes it from every other entry. The parts that could not be
// encrypted are left in the clear and returned.
std::vector<std::string> LockPackage(const std::wstring& folder, const std::vector<std::string>& parts,
                                     const std::map<std::string, PartEncryption>& models,
                                     const std::map<std::string, PartEncryption>& stillLocked,
                                     std::string_view password);
