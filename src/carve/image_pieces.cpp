/*
 * Slides one buffer along the image: Next() moves the unscanned tail to the front, reads only the
 * bytes missing behind it and sets how far the caller may scan, so pieces meet without gap or
 * overlap. The reading goes through ReadFillingBadSectors(), which leaves the whole range filled,
 * and Next() adds its count to the unreadable total.
 */
#include "carve/image_pieces.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

ImagePieces::ImagePieces(int fd, std::uint64_t length, std::size_t pieceSize)
    : fd_(fd), length_(length), pieceSize_(std::max(pieceSize, kLookahead)), buffer_(pieceSize_ + kLookahead) {
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool ImagePieces::Next() {
  if (started_) {
    if (base_ + scanEnd_ >= length_) return false;
    // The lookahead becomes the beginning of the next piece.
    const std::size_t kept = filled_ - scanEnd_;
    std::memmove(buffer_.data(), buffer_.data() + scanEnd_, kept);
    base_ += scanEnd_;
    filled_ = kept;
  }
  started_ = true;
  const std::uint64_t left = length_ - base_;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, pieceSize_ + kLookahead));
  if (want > filled_) unreadable_ += ReadFillingBadSectors(fd_, buffer_.data() + filled_, want - filled_, base_ + filled_);
  filled_ = want;
  // The last piece takes in its lookahead, since no later piece would scan it: with the default
  // sizes an image of 1050000 bytes is one piece, scanned to its end.
  scanEnd_ = left <= pieceSize_ + kLookahead ? filled_ : pieceSize_;
  return filled_ > 0;
}

std::size_t ReadFillingBadSectors(int fd, std::uint8_t* target, std::size_t count, std::uint64_t position) {
  const long long got = ReadAt(fd, target, count, position);
  if (got == static_cast<long long>(count)) return 0;
  // Sector by sector from where the read stopped.
  std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0, unreadable = 0;
  while (done < count) {
    // The first step ends at a sector boundary: from position 1000 it is 24 bytes, up to 1024.
    const std::size_t step =
        std::min<std::size_t>(ImagePieces::kSectorSize - (position + done) % ImagePieces::kSectorSize, count - done);
    const long long sector = ReadAt(fd, target + done, step, position + done);
    if (sector != static_cast<long long>(step)) {
      const std::size_t good = sector > 0 ? static_cast<std::size_t>(sector) : 0;
      std::memset(target + done + good, 0, step - good);
      unreadable += step - good;
    }
    done += step;
  }
  return unreadable;
}
