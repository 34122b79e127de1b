#pragma once
// What the flipped-bit tests build their cases from: text shaped like a drawing's content.xml, a bit
// flipped in place, and limits that judge a search by its work alone.

#include <chrono>
#include <cstdint>
#include <string>

#include "salvage/restore/restore_budget.h"
#include "support/test_support.h"

inline void FlipBit(Bytes& data, std::uint64_t bit) { data[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8)); }

// Text shaped like a drawing's content.xml: repeated elements whose numbers differ.
inline Bytes DrawingXml(int shapes) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content office:version=\"1.3\">"
      "<office:body><office:drawing><draw:page draw:name=\"page1\">";
  for (int i = 0; i < shapes; ++i)
    xml += "<draw:custom-shape draw:style-name=\"gr" + std::to_string(i % 7) + "\" svg:x=\"" +
           std::to_string(i * 37 % 1900) + "cm\" svg:y=\"" + std::to_string(i * 53 % 2700) +
           "cm\"><text:p>Shape " + std::to_string(i * i % 9973) + "</text:p></draw:custom-shape>";
  xml += "</draw:page></office:drawing></office:body></office:document-content>";
  return BytesOf(xml);
}

// The clock's safety net put out of reach, so that a slow build (the sanitizers') or a busy machine
// cannot change what a search finds.
inline RestoreLimits WorkOnlyLimits() {
  RestoreLimits limits;
  limits.fileTime = limits.entryTime = std::chrono::hours(1);
  return limits;
}
