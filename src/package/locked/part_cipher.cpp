/*
 * Decrypts and inflates one part, or deflates and encrypts one, in 64 KiB pieces so that memory
 * stays bounded. SchemeOf turns the manifest's algorithm names into OpenSSL objects, PartKey
 * derives the key, and StartCipher joins them with the initialisation vector. When unlocking,
 * DecryptInto feeds a ClearWriter, which digests, inflates and writes to a pending file; the
 * target is replaced only after the whole input has passed and the checksum has matched. Locking
 * runs the steps in reverse, so in both directions the digest covers the compressed bytes.
 */
#include "package/locked/part_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "package/file_io.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kChecksumSpan = 1024;  // the checksum covers this much of the decrypted data
constexpr std::size_t kSaltSize = 16;
// A count beyond this is no package LibreOffice wrote but a manifest meant to keep the program busy.
constexpr unsigned kLargestIterationCount = 10'000'000;
constexpr unsigned kDefaultIterationCount = 100'000;

bool EndsWith(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// Blowfish lives in OpenSSL's legacy provider, loaded into a library context of this program's own so
// that nothing else in the process sees it.
const EVP_CIPHER* BlowfishCfb() {
  struct Legacy {
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    // Null when the legacy provider cannot be loaded; SchemeOf then has no cipher for Blowfish,
    // and such a part is reported as unsupported rather than as a wrong password.
    EVP_CIPHER* cipher = context && OSSL_PROVIDER_load(context, "legacy") && OSSL_PROVIDER_load(context, "default")
                             ? EVP_CIPHER_fetch(context, "BF-CFB", nullptr)
                             : nullptr;
  };
  static const Legacy legacy;  // kept for the life of the program, as the default context is
  return legacy.cipher;
}

// What a part's encryption data asks for, when this program knows it.
struct Scheme {
  // Borrowed, like the digests below: these objects outlive the scheme and are not freed with it.
  const EVP_CIPHER* cipher = nullptr;
  bool blockPadded = false;  // AES-CBC: the last block carries the padding length in its last byte
  const EVP_MD* startKey = nullptr;
  const EVP_MD* checksum = nullptr;
  unsigned keySize = 0;
};

// Matches algorithm names by their ending, so the address in front of "#aes256-cbc" does not
// matter. A missing start key name means SHA-1, while the checksum type has no default. A scheme
// is returned only when every piece of it is known.
std::optional<Scheme> SchemeOf(const PartEncryption& data) {
  Scheme scheme;
  if (EndsWith(data.algorithm, "#aes256-cbc")) {
    scheme.cipher = EVP_aes_256_cbc();
    scheme.blockPadded = true;
  } else if (data.algorithm == "Blowfish CFB" || EndsWith(data.algorithm, "#blowfish")) {
    scheme.cipher = BlowfishCfb();
  }
  if (data.startKeyGeneration.empty() || data.startKeyGeneration == "SHA1" || EndsWith(data.startKeyGeneration, "#sha1"))
    scheme.startKey = EVP_sha1();
  else if (data.startKeyGeneration == "SHA256" || EndsWith(data.startKeyGeneration, "#sha256"))
    scheme.startKey = EVP_sha256();
  if (data.checksumType == "SHA1/1K" || EndsWith(data.checksumType, "#sha1-1k"))
    scheme.checksum = EVP_sha1();
  else if (data.checksumType == "SHA256/1K" || EndsWith(data.checksumType, "#sha256-1k"))
    scheme.checksum = EVP_sha256();
  const bool pbkdf2 = data.keyDerivation == "PBKDF2" || EndsWith(data.keyDerivation, "#pbkdf2");
  if (!scheme.cipher || !scheme.startKey || !scheme.checksum || !pbkdf2) return std::nullopt;
  scheme.keySize = data.keySize != 0 ? data.keySize : static_cast<unsigned>(EVP_CIPHER_get_key_length(scheme.cipher));
  // The cipher reads as many key bytes as its own length says, so a stated size of 16 with
  // AES-256, which needs 32, is refused instead of letting it read past the key.
  if (scheme.keySize != static_cast<unsigned>(EVP_CIPHER_get_key_length(scheme.cipher))) return std::nullopt;
  return scheme;
}

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "QUI=" gives 3, and taking one off for the '='
  // leaves the two bytes "AB".
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

std::string ToBase64(std::string_view bytes) {
  // The extra byte is for the terminator EVP_EncodeBlock writes: a 16-byte salt needs 24
  // characters plus one, and the resize below drops it again.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

// The key, wiped when it goes out of scope.
class PartKey {
 public:
  // Hashes the password with the start key digest and stretches the result with PBKDF2. The HMAC
  // there is SHA-1 even when the start key uses SHA-256. Both callers keep the iteration count
  // within kLargestIterationCount, so it fits an int.
  bool Derive(std::string_view password, const Scheme& scheme, std::string_view salt, unsigned iterations) {
    unsigned char start[EVP_MAX_MD_SIZE];
    unsigned startLength = 0;
    if (!EVP_Digest(password.data(), password.size(), start, &startLength, scheme.startKey, nullptr)) return false;
    key_.resize(scheme.keySize);
    const bool ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(start), static_cast<int>(startLength),
                                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                      static_cast<int>(iterations), EVP_sha1(), static_cast<int>(key_.size()),
                                      key_.data()) == 1;
    // Wiped whether or not the derivation worked, since this hash can stand in for the password.
    OPENSSL_cleanse(start, sizeof start);
    return ok;
  }
  ~PartKey() {
    if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
  }
  const unsigned char* data() const { return key_.data(); }

 private:
  std::vector<unsigned char> key_;
};

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The digest of the first kilobyte of a byte stream.
class FirstKilobyteDigest {
 public:
  explicit FirstKilobyteDigest(const EVP_MD* md) : context_(EVP_MD_CTX_new()) {
    ok_ = context_ && EVP_DigestInit_ex(context_.get(), md, nullptr) == 1;
  }
  void Add(const unsigned char* bytes, std::size_t count) {
    // With 1000 bytes already taken, a piece of 64 adds only 24; later pieces add nothing. A
    // stream shorter than 1024 bytes is digested whole.
    const std::size_t take = std::min(count, kChecksumSpan - taken_);
    if (take != 0 && ok_) ok_ = EVP_DigestUpdate(context_.get(), bytes, take) == 1;
    taken_ += take;
  }
  // May be called only once, because finalising uses up the digest context. An empty string means
  // that some step failed.
  std::string Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) return {};
    return std::string(reinterpret_cast<char*>(digest), length);
  }

 private:
  std::unique_ptr<EVP_MD_CTX, DigestFree> context_;
  std::size_t taken_ = 0;
  bool ok_ = false;
};

CipherContext StartCipher(const Scheme& scheme, const PartKey& key, std::string_view iv, bool encrypt) {
  CipherContext context(EVP_CIPHER_CTX_new());
  // The vector's length is checked first because the cipher reads a fixed number of bytes from it:
  // 16 for AES, 8 for Blowfish.
  if (!context || iv.size() != static_cast<std::size_t>(EVP_CIPHER_get_iv_length(scheme.cipher)) ||
      EVP_CipherInit_ex(context.get(), scheme.cipher, nullptr, key.data(),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1)
    return nullptr;
  // The decrypting side strips XML Encryption's padding itself: its filler bytes are random, which
  // OpenSSL's own padding check would refuse. PKCS#7 padding, written when encrypting, is one of its forms.
  if (!encrypt && scheme.blockPadded) EVP_CIPHER_CTX_set_padding(context.get(), 0);
  return context;
}

// The decrypted, still compressed data on its way to the clear file: digested, inflated, written.
class ClearWriter {
 public:
  ClearWriter(const EVP_MD* checksum, const std::wstring& clearPath, std::uint64_t size)
      : digest_(checksum), target_(clearPath), size_(size) {
    // Negative window bits select raw deflate data, without a zlib header or trailer.
    ready_ = target_.valid() && inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
  }
  // Harmless when inflateInit2 was never reached: the stream starts zeroed, and inflateEnd then
  // only returns an error.
  ~ClearWriter() { inflateEnd(&stream_); }

  bool ready() const { return ready_; }
  bool broken() const { return broken_; }
  bool ended() const { return ended_; }
  std::uint64_t produced() const { return produced_; }
  bool writeFailed() const { return writeFailed_; }
  std::string Checksum() { return digest_.Finish(); }
  bool Commit() { return target_.Commit(PendingFile::Replace::RemovingFirst); }

  void Add(const unsigned char* bytes, std::size_t count) {
    // Digested before the early return, so that data which breaks off inside the first kilobyte
    // still gets its full checksum. Otherwise a damaged part could pass for a wrong password.
    digest_.Add(bytes, count);
    if (broken_ || ended_ || writeFailed_) return;
    stream_.next_in = const_cast<unsigned char*>(bytes);
    stream_.avail_in = static_cast<uInt>(count);
    unsigned char out[kChunk];
    while (stream_.avail_in != 0 && !broken_ && !ended_) {
      stream_.next_out = out;
      stream_.avail_out = sizeof out;
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t made = sizeof out - stream_.avail_out;
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) broken_ = true;
      // Comes after the fault is noted but still writes what inflate made before it, since that is
      // the beginning an XML part may keep.
      if (!Write(out, made)) return;
      if (rc == Z_STREAM_END) ended_ = true;
      // Inflate can do nothing more with this input, and going round again would never end.
      if (rc == Z_BUF_ERROR && made == 0) break;
    }
  }

 private:
  bool Write(const unsigned char* bytes, std::size_t count) {
    // More than the manifest said: what follows is no longer the part.
    if (size_ != 0 && produced_ + count > size_) {
      // With a stated size of 100000 and 65536 bytes written, a further 40000 are cut to 34464. A
      // size of 0 means unknown and sets no limit.
      count = static_cast<std::size_t>(size_ - produced_);
      broken_ = true;
    }
    if (count != 0 && !WriteAll(target_.fd(), bytes, count)) {
      // Kept apart from broken_, so that a full disk is reported as a failure and not as a damaged
      // part.
      writeFailed_ = true;
      return false;
    }
    produced_ += count;
    return true;
  }

  FirstKilobyteDigest digest_;
  PendingFile target_;
  z_stream stream_{};
  std::uint64_t size_;
  std::uint64_t produced_ = 0;
  bool ready_ = false, broken_ = false, ended_ = false, writeFailed_ = false;
};

// Decrypts the whole file into `writer`. AES-CBC holds back the last block until the end, where its
// padding is stripped; data cut short of a whole block ends at the last whole one.
bool DecryptInto(int in, EVP_CIPHER_CTX* context, const Scheme& scheme, ClearWriter& writer) {
  std::vector<unsigned char> held;
  unsigned char input[kChunk];
  // EVP_CipherUpdate may return up to a block more than it was given, when bytes were left over
  // from the previous call.
  std::vector<unsigned char> output(kChunk + EVP_MAX_BLOCK_LENGTH);
  std::uint64_t offset = 0;
  for (;;) {
    const long long read = ReadAt(in, input, sizeof input, offset);
    if (read < 0) return false;
    if (read == 0) break;
    offset += static_cast<std::uint64_t>(read);
    int made = 0;
    if (EVP_CipherUpdate(context, output.data(), &made, input, static_cast<int>(read)) != 1) return false;
    held.insert(held.end(), output.begin(), output.begin() + made);
    // Only the end of the file shows which block was last, so 16 bytes always wait. For a file of
    // 65552 bytes, the first round passes on 65520 and holds 16; the second adds 16, passes on 16
    // and keeps the true last block.
    const std::size_t keep = scheme.blockPadded ? std::min<std::size_t>(held.size(), 16) : 0;
    writer.Add(held.data(), held.size() - keep);
    held.erase(held.begin(), held.end() - static_cast<long>(keep));
  }
  if (scheme.blockPadded && held.size() == 16) {
    const unsigned padding = held.back();
    // A last byte of 5 leaves 11 bytes of data. A value outside 1 to 16 is no padding length, so
    // the block is passed on whole. EVP_CipherFinal_ex is left out on purpose: with padding
    // switched off, it would report an incomplete last block as an error.
    held.resize(padding >= 1 && padding <= 16 ? 16 - padding : 16);
  }
  writer.Add(held.data(), held.size());
  return true;
}

}  // namespace

void WipeSecret(std::string& secret) {
  // Clearing alone would leave the characters in the string's buffer, and an ordinary memset may
  // be optimised away.
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

UnlockState UnlockPart(const std::wstring& lockedPath, const PartEncryption& data, std::string_view password,
                       const std::wstring& clearPath, bool keepPrefix) {
  const std::optional<Scheme> scheme = SchemeOf(data);
  const std::optional<std::string> salt = FromBase64(data.salt);
  const std::optional<std::string> iv = FromBase64(data.initialisationVector);
  const std::optional<std::string> checksum = FromBase64(data.checksum);
  if (!scheme || !salt || !iv || !checksum || data.iterationCount == 0 || data.iterationCount > kLargestIterationCount)
    return UnlockState::Unsupported;
  PartKey key;
  if (!key.Derive(password, *scheme, *salt, data.iterationCount)) return UnlockState::Failed;
  // Fails mainly on a vector of the wrong length, which counts as unsupported encryption data.
  const CipherContext context = StartCipher(*scheme, key, *iv, false);
  if (!context) return UnlockState::Unsupported;
  const UniqueFd in = OpenForReading(lockedPath);
  if (!in.valid()) return UnlockState::Failed;
  ClearWriter writer(scheme->checksum, clearPath, data.size);
  if (!writer.ready()) return UnlockState::Failed;
  if (!DecryptInto(in.get(), context.get(), *scheme, writer)) return UnlockState::Failed;
  // Judged before the write result and the inflate state, because a wrong key yields noise that
  // breaks inflation as well. On this and every other early return, the writer's destructor
  // deletes the temporary file.
  if (writer.Checksum() != *checksum) return UnlockState::WrongKey;
  if (writer.writeFailed()) return UnlockState::Failed;
  // Whole means that the deflate end marker was reached, nothing broke on the way and the length
  // agrees with the manifest, if it states one.
  const bool whole = writer.ended() && !writer.broken() && (data.size == 0 || writer.produced() == data.size);
  if (!whole && !(keepPrefix && writer.produced() != 0)) return UnlockState::Damaged;
  // The locked file may have this same path; it has been read to its end by now, so it can be
  // replaced.
  if (!writer.Commit()) return UnlockState::Failed;
  return whole ? UnlockState::Opened : UnlockState::OpenedCut;
}

// Takes the algorithm names from the data and, once the file is in place, stores the new size,
// iteration count, salt, vector and checksum there. On failure the data is left as it came.
bool LockPart(const std::wstring& clearPath, std::string_view password, PartEncryption& data,
              const std::wstring& lockedPath) {
  const std::optional<Scheme> scheme = SchemeOf(data);
  if (!scheme) return false;
  const int ivSize = EVP_CIPHER_get_iv_length(scheme->cipher);
  // Drawn anew for each part, so that parts locked with the same password still get different
  // keys.
  std::string salt(kSaltSize, '\0'), iv(static_cast<std::size_t>(ivSize), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1 ||
      RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), ivSize) != 1)
    return false;
  // A count of 0 or one above the limit becomes 100000, because UnlockPart would refuse to open
  // the part again with either.
  const unsigned iterations = data.iterationCount != 0 && data.iterationCount <= kLargestIterationCount
                                  ? data.iterationCount
                                  : kDefaultIterationCount;
  PartKey key;
  if (!key.Derive(password, *scheme, salt, iterations)) return false;
  const CipherContext context = StartCipher(*scheme, key, iv, true);
  const UniqueFd in = OpenForReading(clearPath);
  PendingFile out(lockedPath);
  z_stream stream{};
  if (!context || !in.valid() || !out.valid() ||
      deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  FirstKilobyteDigest digest(scheme->checksum);
  unsigned char input[kChunk], compressed[kChunk];
  std::vector<unsigned char> encrypted(kChunk + EVP_MAX_BLOCK_LENGTH);
  std::uint64_t offset = 0;
  bool ok = true;
  // Digests the compressed bytes before encrypting them, which is the same data UnlockPart digests
  // after decrypting.
  const auto encrypt = [&](const unsigned char* bytes, std::size_t count) {
    digest.Add(bytes, count);
    int made = 0;
    ok = ok && EVP_CipherUpdate(context.get(), encrypted.data(), &made, bytes, static_cast<int>(count)) == 1 &&
         WriteAll(out.fd(), encrypted.data(), static_cast<std::size_t>(made));
  };
  for (int flush = Z_NO_FLUSH; ok && flush != Z_FINISH;) {
    const long long read = ReadAt(in.get(), input, sizeof input, offset);
    if (read < 0) ok = false;
    offset += static_cast<std::uint64_t>(std::max(read, 0LL));
    // The finishing round is the one that reads nothing, so even an empty file gets one and yields
    // a valid, empty deflate stream.
    flush = read <= 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = input;
    stream.avail_in = static_cast<uInt>(std::max(read, 0LL));
    int rc = Z_OK;
    // A full output buffer means more may be waiting, so deflate is called again with the same
    // input. In the finishing round it goes on until Z_STREAM_END, or the end marker could be
    // missing.
    do {
      stream.next_out = compressed;
      stream.avail_out = sizeof compressed;
      rc = deflate(&stream, flush);
      if (rc == Z_STREAM_ERROR) ok = false;
      encrypt(compressed, sizeof compressed - stream.avail_out);
    } while (ok && (stream.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
  }
  deflateEnd(&stream);
  int made = 0;
  // The final call writes the padded last block for AES and nothing for Blowfish CFB. The chain
  // commits only if every step before it succeeded.
  ok = ok && EVP_CipherFinal_ex(context.get(), encrypted.data(), &made) == 1 &&
       WriteAll(out.fd(), encrypted.data(), static_cast<std::size_t>(made)) && out.Commit(PendingFile::Replace::RemovingFirst);
  if (!ok) return false;
  // By now the offset is the sum of all bytes read, which is the part's length before compression.
  data.size = offset;
  data.iterationCount = iterations;
  data.salt = ToBase64(salt);
  data.initialisationVector = ToBase64(iv);
  data.checksum = ToBase64(digest.Finish());
  return true;
}
