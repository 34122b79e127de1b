#pragma once
// Recognises an XML part that the repair mended: it starts with the original's bytes and goes on with
// markup alone (the end tags, and for content.xml an empty page), never with text the original did
// not hold there.

#include <algorithm>
#include <iterator>
#include <string_view>

inline bool IsMendedPrefix(std::string_view mended, std::string_view original) {
  const auto agreed = std::mismatch(mended.begin(), mended.end(), original.begin(), original.end()).first;
  if (agreed == mended.begin()) return false;
  // Inside a tag when the kept part ends between a '<' and its '>'.
  const auto lastOpen = std::find(std::make_reverse_iterator(agreed), mended.rend(), '<');
  const auto lastClose = std::find(std::make_reverse_iterator(agreed), mended.rend(), '>');
  bool inTag = lastOpen < lastClose;
  for (auto it = agreed; it != mended.end(); ++it) {
    if (*it == '<') inTag = true;
    if (!inTag && *it != '>') return false;
    if (*it == '>') inTag = false;
  }
  return true;
}
