#pragma once
// A small DEFLATE decoder that screens candidate repairs of a damaged stream. Most wrong candidates
// go wrong within a few symbols of their flipped bit, long before inflate would fail (zlib cannot stop
// a candidate there: it does not show where its matches are). This decoder applies the rules of a
// compressor's output symbol by symbol and stops at the first one broken:
//   - a bit pattern no code has, a symbol or block type that does not exist, a broken block header;
//   - a match reaching before the output's start;
//   - a byte that would have lengthened the match before it: zlib (and so LibreOffice, Info-ZIP and
//     Python, which use it) always extends a match as far as it goes, so the byte after a match shorter
//     than 258 never equals the byte after the match's source;
//   - for XML text, a byte UTF-8 XML never holds;
//   - more output than the entry's size, or a stream running past its data.
// It keeps no output but the 32 KiB window matches reach into, and it copies: a copy taken at any stop
// is a snapshot from which a candidate is decoded again. Huffman tables are built once per block and
// shared between copies. zlib still makes the final, proving inflate.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct ScreenRules {
  std::uint64_t outputLimit = UINT64_MAX;  // more output than this breaks the rules
  bool extendsMatches = true;              // the byte after a match never lengthens it
  bool xmlText = false;                    // bytes UTF-8 XML never holds break the rules
};

class ScreeningDecoder;

// One symbol as decoded, for an observer that follows the decoder (see ScreeningDecoder::Observe).
struct DecodedSymbol {
  std::uint64_t bit = 0;              // its code's first bit (a stored byte's first bit)
  std::uint64_t outputAt = 0;         // where its output begins
  unsigned codeBits = 0;              // the literal/length code's length; 8 for a stored byte
  bool stored = false;                // a byte of a stored block
  std::uint8_t byte = 0;              // a literal's (or stored) byte
  unsigned length = 1;                // a match's length; 1 for a literal
  unsigned distance = 0;              // a match's distance; 0 for a literal
  std::uint64_t distanceBit = 0;      // a match's distance code's first bit
  unsigned distanceCodeBits = 0;      // and its length
  unsigned distanceSymbol = 0;
};

class SymbolObserver {
 public:
  virtual ~SymbolObserver() = default;
  // Called before the symbol's output is checked against the rules. `decoder` stands in its block.
  virtual void Decoded(const DecodedSymbol& symbol, const ScreeningDecoder& decoder) = 0;
};

enum class ScreenStop {
  Reached,      // decoded up to the bit asked for, nothing broken
  StreamEnd,    // the last block ended, nothing broken (the output's size is for the caller to judge)
  InvalidCode,  // no such code, symbol or block type; a block header that cannot be
  FarDistance,  // a match reaching before the output's start
  Lengthened,   // a byte that lengthens the match before it
  ForeignByte,  // a byte XML text never holds
  TooLong,      // more output than the limit
  Overrun,      // the stream's data ran out before its end
};

class ScreeningDecoder {
 public:
  // `stream` must outlive the decoder and its copies.
  ScreeningDecoder(std::span<const std::uint8_t> stream, const ScreenRules& rules);

  // From now on bit `bit` (byte * 8 + bit, 0 = the byte's lowest) is read flipped; at or after position().
  void FlipBit(std::uint64_t bit);
  // Decodes whole symbols (a block header as one, a stored block byte by byte) until the position
  // reaches `stopBit`, the stream ends or a rule breaks.
  ScreenStop Run(std::uint64_t stopBit);

  // True when this decoder, its flipped bit behind it, stands where `other` stands in the same state
  // (block, tables, window, the match before): from here on it decodes exactly as `other` does.
  // Only the output from position `since` on is compared: the caller knows both hold the same bytes
  // before it (a candidate taken up from a copy of the damaged stream's decoder differs from it only
  // in what it put since).
  bool SameStateAs(const ScreeningDecoder& other, std::uint64_t since = 0) const;

  // True when this decoder, its flipped bit behind it, stands where `other` stands with the same codes
  // and block, its output maybe differing in bytes but not in size: from here on it reads the same
  // symbols as `other`, and only the bytes they copy may differ.
  bool AlignedWith(const ScreeningDecoder& other) const;
  // Output byte `position`, one of the last 32 KiB.
  std::uint8_t RecentByte(std::uint64_t position) const;

  // From now on every symbol decoded is shown to `observer` (null: none); copies share it.
  void Observe(SymbolObserver* observer) { observer_ = observer; }

  // What the current block's literal/length (or distance) code reads at bit `bit` of the stream with bit
  // `flipped` flipped: symbol << 4 | code length, 0 for a bit pattern no code has (or no coded block).
  std::uint16_t LiteralCodeAt(std::uint64_t bit, std::uint64_t flipped) const;
  std::uint16_t DistanceCodeAt(std::uint64_t bit, std::uint64_t flipped) const;
  // `count` (at most 16) bits of the stream from bit `bit` on, the first in the lowest place, bit
  // `flipped` flipped; zeros past its end.
  std::uint32_t BitsAt(std::uint64_t bit, unsigned count, std::uint64_t flipped) const;

  // The last min(32 KiB, output size) bytes of output, oldest first, appended to `into`.
  void AppendRecentOutput(std::vector<std::uint8_t>& into) const;

  // The next bit to decode, and the output so far.
  std::uint64_t position() const { return position_; }
  std::uint64_t outputSize() const { return outputSize_; }

  struct Codes;  // one block's Huffman tables

 private:
  enum class State { BlockStart, Stored, Coded, Done };

  // The bit reader: `count` (at most 25) bits from the position on, the first in the lowest place.
  std::uint32_t Peek(unsigned count);
  void Drop(unsigned count);
  std::uint32_t Take(unsigned count);
  std::uint8_t ByteAt(std::uint64_t index) const;

  ScreenStop StartBlock();
  ScreenStop DecodeSymbol();
  ScreenStop Put(std::uint8_t byte);
  ScreenStop Copy(unsigned length, unsigned distance);

  std::span<const std::uint8_t> stream_;
  ScreenRules rules_;
  std::uint64_t flip_ = UINT64_MAX;
  std::uint64_t position_ = 0;
  std::uint64_t buffer_ = 0;  // bits from the position on, read ahead
  unsigned held_ = 0;
  State state_ = State::BlockStart;
  bool lastBlock_ = false;
  std::uint32_t storedLeft_ = 0;
  std::shared_ptr<const Codes> codes_;
  std::vector<std::uint8_t> window_;
  std::uint64_t outputSize_ = 0;
  bool guarded_ = false;
  std::uint8_t forbidden_ = 0;
  SymbolObserver* observer_ = nullptr;
};

// The distance symbols' base distances and extra bits.
unsigned DistanceBase(unsigned symbol);
unsigned DistanceExtraBits(unsigned symbol);
