#pragma once
// The program's own raw data resources, found by number. They are compiled into the binary, so the
// core needs no resource loader and no files beside the executable.

#include <cstddef>
#include <cstdint>

struct BuiltinResource {
  std::uint16_t id;
  const unsigned char* data;
  std::size_t size;
};

// The empty drawing that stands in for a missing or cut-short content.xml.
inline constexpr std::uint16_t kDefaultContentResourceId = 363;
// A small PNG that reads "picture lost": stands in for a picture the drawing uses but the damage took.
// (Not 364: the reader's tests keep that as the number no resource has.)
inline constexpr std::uint16_t kPictureLostResourceId = 365;

// Null when no resource has that number.
const BuiltinResource* FindBuiltinResource(std::uint16_t id);

extern const BuiltinResource kBuiltinResources[];
extern const std::size_t kBuiltinResourceCount;
