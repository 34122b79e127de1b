#pragma once
// Reads a disk image or device from the first byte to the last in large pieces, for one pass of a
// search. Each piece comes with a lookahead of the bytes after it, so a record that begins near the
// end of a piece is seen whole. Memory is the one buffer, whatever the size of the image.
//
// A medium whose file system is gone is often a failing one: a piece that cannot be read is read again
// sector by sector, and the sectors that still fail count as unreadable and read as zeros, so one bad
// sector costs only itself and the search goes on past it.

#include <cstddef>
#include <cstdint>

#include "package/file_io.h"

// Reads `count` bytes at `position` into `target`; a range that cannot be read is read again sector by
// sector and what still fails is zeros. Returns how many bytes were unreadable (also those past the end
// of the image).
std::size_t ReadFillingBadSectors(int fd, std::uint8_t* target, std::size_t count, std::uint64_t position);

class ImagePieces {
 public:
  static constexpr std::size_t kDefaultPieceSize = 1u << 20;
  static constexpr std::size_t kLookahead = 4096;
  static constexpr std::size_t kSectorSize = 512;

  ImagePieces(int fd, std::uint64_t length, std::size_t pieceSize = kDefaultPieceSize);

  // Reads the next piece; false once the image is read to its end.
  bool Next();

  std::uint64_t base() const { return base_; }       // the image position of data()[0]
  const std::uint8_t* data() const { return buffer_.data(); }
  std::size_t scanEnd() const { return scanEnd_; }   // data()[0, scanEnd) is this piece
  std::size_t available() const { return filled_; }  // bytes at data(), the lookahead included
  std::uint64_t unreadableBytes() const { return unreadable_; }

 private:
  int fd_;
  std::uint64_t length_;
  std::size_t pieceSize_;
  RawBuffer buffer_;
  std::uint64_t base_ = 0;
  std::size_t scanEnd_ = 0;
  std::size_t filled_ = 0;
  bool started_ = false;
  std::uint64_t unreadable_ = 0;
};
