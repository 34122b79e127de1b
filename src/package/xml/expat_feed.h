#pragma once
// Feeding a file to expat in bounded pieces, shared by every streaming reader of salvaged XML: a part
// can be as large as its damaged header claimed (up to 4 GiB), so none is ever held whole, and a token
// that never seems to end (a hostile attribute or comment) ends the read instead of growing memory.

#include <expat.h>

#include <string_view>

// Expat joins a namespace name and a local name (and a prefix) with this; no namespace name can hold a
// raw line feed.
inline constexpr char kExpatNamespaceSeparator = '\n';

// An element's name as expat reports it with triplets on.
struct Triplet {
  std::string_view ns, local, prefix;
};

// Splits "ns\nlocal\nprefix", "ns\nlocal" or "local"; the views point into `name`.
inline Triplet SplitTriplet(const char* name) {
  std::string_view rest(name);
  const auto first = rest.find(kExpatNamespaceSeparator);
  if (first == std::string_view::npos) return {{}, rest, {}};
  Triplet t{rest.substr(0, first), {}, {}};
  rest.remove_prefix(first + 1);
  const auto second = rest.find(kExpatNamespaceSeparator);
  t.local = rest.substr(0, second);
  if (second != std::string_view::npos) t.prefix = rest.substr(second + 1);
  return t;
}

enum class XmlFeedResult {
  WellFormed,     // the whole file was read and is well-formed
  NotWellFormed,  // expat found a fault, or a handler stopped the parse
  TokenTooLong,   // one token ran on for more than 8 MiB
  ReadFailed,     // the file or expat's buffer failed
};

XmlFeedResult FeedXmlFile(XML_Parser parser, int fd);
