/*
 * Scans the table from the front, so the first matching id wins.
 */
#include "archive/builtin_resources.h"

const BuiltinResource* FindBuiltinResource(std::uint16_t id) {
  for (std::size_t i = 0; i < kBuiltinResourceCount; ++i)
    if (kBuiltinResources[i].id == id) return &kBuiltinResources[i];
  return nullptr;
}
