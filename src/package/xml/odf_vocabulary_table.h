#pragma once
// The OpenDocument 1.2 schema's element names and the children each may hold, as data (generated into
// odf_vocabulary_table.cpp by scripts/generate_odf_vocabulary.py; read it through odf_vocabulary.h).

#include <cstddef>

struct OdfNamespace {
  const char* prefix;
  const char* uri;
};

extern const OdfNamespace kOdfNamespaces[];
extern const std::size_t kOdfNamespaceCount;
// "prefix:local child child ...", or "prefix:local *" for an element of any content.
extern const char* const kOdfElements[];
extern const std::size_t kOdfElementCount;
