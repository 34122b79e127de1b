#pragma once
// Feeding a file to expat in bounded pieces, shared by every streaming reader of salvaged XML: a part
// can be as large as its damaged header claimed (up to 4 GiB), so none is ever held whole, and a token
// that never seems to end (a hostile attribute or comment) ends the read instead of growing memory.

#include <expat.h>

// Expat joins a namespace name and a local name (and a prefix) with this; no namespace name can hold a
// raw line feed.
inline constexpr char kExpatNamespaceSeparator = '\n';

enum class XmlFeedResult {
  WellFormed,     // the whole file was read and is well-formed
  NotWellFormed,  // expat found a fault, or a handler stopped the parse
  TokenTooLong,   // one token ran on for more than 8 MiB
  ReadFailed,     // the file or expat's buffer failed
};

XmlFeedResult FeedXmlFile(XML_Parser parser, int fd);
