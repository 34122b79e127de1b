/*
 * Resolves the prefixes in a pugixml tree to namespace names, so that elements and attributes can
 * be matched by namespace and local name. NamespaceScope keeps a stack of bindings for each
 * prefix: a walk calls Enter on going into an element and Leave with the returned count on coming
 * out, while ScopeAt builds the same state for a single element. IsElement and FindAttribute
 * consult the scope they are handed, so it must already hold the tested element's own
 * declarations.
 */
#include "package/package_xml.h"

#include <utility>

namespace {

struct QualifiedName {
  std::string_view prefix;
  std::string_view local;
};

QualifiedName Split(std::string_view name) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

bool IsIn(const NamespaceScope& scope, std::string_view prefix, std::string_view ns) {
  const std::string* bound = scope.Resolve(prefix);
  return bound && *bound == ns;
}

}  // namespace

const std::string* NamespaceScope::Resolve(std::string_view prefix) const {
  const auto found = bindings_.find(std::string(prefix));
  // Leave empties a stack but keeps its map entry, so an empty stack means unbound too.
  if (found == bindings_.end() || found->second.empty()) return nullptr;
  return &found->second.back();
}

std::size_t NamespaceScope::Enter(const pugi::xml_node& element) {
  std::size_t count = 0;
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const std::string_view name = attribute.name();
    std::string prefix;
    if (name == "xmlns")
      prefix.clear();
    else if (name.starts_with("xmlns:"))
      prefix = name.substr(6);
    else
      continue;
    // An inner declaration hides an outer one of the same prefix until Leave pops it.
    bindings_[prefix].emplace_back(attribute.value());
    declared_.push_back(std::move(prefix));
    ++count;
  }
  return count;
}

void NamespaceScope::Leave(std::size_t count) {
  for (; count > 0 && !declared_.empty(); --count) {
    // declared_ yields the newest prefix first, so each pop removes the binding pushed with it.
    bindings_[declared_.back()].pop_back();
    declared_.pop_back();
  }
}

NamespaceScope ScopeAt(const pugi::xml_node& element) {
  std::vector<pugi::xml_node> chain;
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent()) chain.push_back(n);
  NamespaceScope scope;
  // Outermost first, so that the nearest declaration ends up on top.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) scope.Enter(*it);
  return scope;
}

bool IsElement(const pugi::xml_node& node, const NamespaceScope& scope, std::string_view ns,
               std::string_view localName) {
  if (node.type() != pugi::node_element) return false;
  const QualifiedName name = Split(node.name());
  return name.local == localName && IsIn(scope, name.prefix, ns);
}

pugi::xml_attribute FindAttribute(const pugi::xml_node& element, const NamespaceScope& scope, std::string_view ns,
                                  std::string_view localName) {
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const QualifiedName name = Split(attribute.name());
    if (!name.prefix.empty() && name.local == localName && IsIn(scope, name.prefix, ns)) return attribute;
  }
  return {};
}
