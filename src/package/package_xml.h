#pragma once
// Namespace-aware lookups over pugixml trees. pugixml keeps qualified names as written, so the prefix
// a document chose must be resolved through the xmlns declarations in force: a package written by
// another program may bind the ODF namespaces to other prefixes, or to the default namespace.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
inline constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
inline constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";

// The prefix bindings in force at one element of a walk.
class NamespaceScope {
 public:
  // Null when the prefix is unbound ("" is the default namespace).
  const std::string* Resolve(std::string_view prefix) const;
  // Takes the element's own declarations into force; returns how many it declared.
  std::size_t Enter(const pugi::xml_node& element);
  // Drops the last `count` declarations.
  void Leave(std::size_t count);

 private:
  std::unordered_map<std::string, std::vector<std::string>> bindings_;
  std::vector<std::string> declared_;
};

// The bindings in force at `element`, found by walking up its ancestors (for shallow documents).
NamespaceScope ScopeAt(const pugi::xml_node& element);

bool IsElement(const pugi::xml_node& node, const NamespaceScope& scope, std::string_view ns,
               std::string_view localName);
// An unprefixed attribute belongs to no namespace, so only prefixed names can match.
pugi::xml_attribute FindAttribute(const pugi::xml_node& element, const NamespaceScope& scope, std::string_view ns,
                                  std::string_view localName);
