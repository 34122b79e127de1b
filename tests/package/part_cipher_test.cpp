// One encrypted part locked and opened again, both ways LibreOffice encrypts (AES-256-CBC with a SHA-256
// start key, Blowfish-CFB with a SHA-1 one): the clear part comes back whole, a wrong password writes
// nothing, a part cut short keeps what came before the cut, and encryption data no LibreOffice writes
// (an unknown algorithm, a key derivation meant to take hours, values that are not base64) is refused at
// once.

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/wide_text.h"
#include "package/locked/part_cipher.h"
#include "support/test_support.h"

namespace {

constexpr char kPassword[] = "pässwort";

PartEncryption Aes() {
  PartEncryption data;
  data.checksumType = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k";
  data.algorithm = "http://www.w3.org/2001/04/xmlenc#aes256-cbc";
  data.startKeyGeneration = "http://www.w3.org/2000/09/xmldsig#sha256";
  data.startKeySize = 32;
  data.keyDerivation = "PBKDF2";
  data.keySize = 32;
  data.iterationCount = 1000;  // LibreOffice uses 100,000; the test needs no more than a few
  return data;
}

PartEncryption Blowfish() {
  PartEncryption data;
  data.checksumType = "SHA1/1K";
  data.algorithm = "Blowfish CFB";
  data.keyDerivation = "PBKDF2";
  data.iterationCount = 1000;
  return data;
}

// Varied enough that half of it compressed is well past the kilobyte the checksum covers.
std::string Document() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc>";
  std::uint32_t n = 26;
  for (int i = 0; i < 2000; ++i) {
    n = n * 1664525u + 1013904223u;
    xml += "<p n=\"" + std::to_string(n) + "\">text " + std::to_string(i) + "</p>";
  }
  return xml + "</doc>";
}

std::string Text(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class PartCipherTest : public testing::TestWithParam<std::pair<const char*, PartEncryption (*)()>> {
 protected:
  // Locks Document() into "locked"; its encryption data.
  PartEncryption Lock() {
    WriteFileText(scratch_ / "clear.xml", Document());
    PartEncryption data = GetParam().second();
    EXPECT_TRUE(LockPart(W("clear.xml"), kPassword, data, W("locked")));
    return data;
  }
  std::wstring W(const char* name) const { return FromUtf8(scratch_ / name); }

  ScratchDir scratch_;
};

TEST_P(PartCipherTest, OpensWhatItLockedAndOnlyWithThePassword) {
  const PartEncryption data = Lock();
  EXPECT_EQ(data.size, Document().size());
  EXPECT_FALSE(data.salt.empty());
  EXPECT_FALSE(data.initialisationVector.empty());
  EXPECT_FALSE(Text(scratch_ / "locked").starts_with("<?xml"));
  EXPECT_EQ(UnlockPart(W("locked"), data, "wrong", W("opened"), true), UnlockState::WrongKey);
  EXPECT_FALSE(FileExists(scratch_ / "opened"));
  EXPECT_EQ(UnlockPart(W("locked"), data, kPassword, W("opened"), true), UnlockState::Opened);
  EXPECT_EQ(Text(scratch_ / "opened"), Document());

  // Locked again: a fresh salt and vector each time.
  PartEncryption again = GetParam().second();
  ASSERT_TRUE(LockPart(W("opened"), kPassword, again, W("locked2")));
  EXPECT_NE(again.salt, data.salt);
  EXPECT_NE(again.initialisationVector, data.initialisationVector);
}

TEST_P(PartCipherTest, APartCutShortKeepsWhatCameBeforeTheCut) {
  const PartEncryption data = Lock();
  const Bytes locked = ReadFileBytes(scratch_ / "locked");
  WriteFileBytes(scratch_ / "cut", Bytes(locked.begin(), locked.begin() + static_cast<long>(locked.size() / 2)));
  EXPECT_EQ(UnlockPart(W("cut"), data, kPassword, W("binary"), false), UnlockState::Damaged);
  EXPECT_FALSE(FileExists(scratch_ / "binary"));
  ASSERT_EQ(UnlockPart(W("cut"), data, kPassword, W("opened"), true), UnlockState::OpenedCut);
  const std::string kept = Text(scratch_ / "opened");
  EXPECT_GT(kept.size(), 1000u);
  EXPECT_EQ(kept, Document().substr(0, kept.size()));
}

INSTANTIATE_TEST_SUITE_P(Ciphers, PartCipherTest,
                         testing::Values(std::make_pair("Aes256Cbc", Aes), std::make_pair("BlowfishCfb", Blowfish)),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(PartCipherRefusalTest, EncryptionDataNoLibreOfficeWritesIsRefusedAtOnce) {
  ScratchDir scratch;
  WriteFileText(scratch / "clear.xml", Document());
  PartEncryption data = Aes();
  const std::wstring clear = FromUtf8(scratch / "clear.xml"), locked = FromUtf8(scratch / "locked");
  ASSERT_TRUE(LockPart(clear, kPassword, data, locked));
  const std::wstring opened = FromUtf8(scratch / "opened");
  struct Change {
    const char* what;
    void (*apply)(PartEncryption&);
  };
  const Change changes[] = {
      {"a count meant to take hours", [](PartEncryption& d) { d.iterationCount = 4'000'000'000u; }},
      {"no count", [](PartEncryption& d) { d.iterationCount = 0; }},
      {"an unknown cipher", [](PartEncryption& d) { d.algorithm = "http://www.w3.org/2009/xmlenc11#aes256-gcm"; }},
      {"an unknown derivation", [](PartEncryption& d) { d.keyDerivation = "urn:example:argon2id"; }},
      {"a salt that is no base64", [](PartEncryption& d) { d.salt = "not base64!"; }},
      {"a vector of the wrong size", [](PartEncryption& d) { d.initialisationVector = "AAAA"; }},
      {"a key size the cipher lacks", [](PartEncryption& d) { d.keySize = 7; }},
  };
  for (const Change& change : changes) {
    PartEncryption changed = data;
    change.apply(changed);
    EXPECT_EQ(UnlockPart(locked, changed, kPassword, opened, true), UnlockState::Unsupported) << change.what;
    EXPECT_FALSE(FileExists(scratch / "opened")) << change.what;
  }
}

}  // namespace
