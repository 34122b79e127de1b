#include "package/xml/xml_open_stack.h"

namespace {

// Real documents nest a few dozen levels with short names and a few hundred element names; these bounds
// only stop hostile input.
constexpr std::size_t kDeepestNesting = 10000;
constexpr std::size_t kLongestOpenText = 4 * 1024 * 1024;
constexpr std::size_t kLongestChildNames = 1024 * 1024;

void AppendEscaped(std::string_view value, std::string& out) {
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::string NamespaceDeclaration(std::string_view prefix, std::string_view uri) {
  std::string text = prefix.empty() ? " xmlns=\"" : " xmlns:" + std::string(prefix) + "=\"";
  AppendEscaped(uri, text);
  return text + "\"";
}

std::size_t SizeOf(const OpenXmlElement& element, const std::vector<NamespaceBinding>& bindings) {
  std::size_t bytes = element.qualifiedName.size() + element.ns.size() + element.local.size();
  for (const NamespaceBinding& binding : bindings) bytes += binding.prefix.size() + binding.uri.size();
  return bytes;
}

bool XmlOpenStack::Push(OpenXmlElement element, std::vector<NamespaceBinding> bindings,
                        const std::vector<XmlName>& watched) {
  const std::size_t bytes = SizeOf(element, bindings);
  if (open_.size() >= kDeepestNesting || openBytes_ + bytes > kLongestOpenText) return false;
  if (!open_.empty()) {
    OpenXmlElement& parent = open_.back();
    parent.hasChildElement = true;
    for (std::size_t i = 0; i < watched.size() && i < 32; ++i)
      if (watched[i].ns == element.ns && watched[i].local == element.local) parent.watchedChildren |= 1u << i;
    std::unordered_set<std::string>& seen = children_[parent.qualifiedName];
    if (childNameBytes_ + element.qualifiedName.size() <= kLongestChildNames && seen.insert(element.qualifiedName).second)
      childNameBytes_ += element.qualifiedName.size() + parent.qualifiedName.size();
  }
  openBytes_ += bytes;
  bindings_.push_back(std::move(bindings));
  open_.push_back(std::move(element));
  return true;
}

void XmlOpenStack::Pop() {
  if (open_.empty()) return;
  openBytes_ -= SizeOf(open_.back(), bindings_.back());
  open_.pop_back();
  bindings_.pop_back();
}

void XmlOpenStack::SeedChildren(std::string_view parent, const std::vector<std::string_view>& children) {
  std::unordered_set<std::string>& seen = children_[std::string(parent)];
  for (std::string_view child : children) seen.emplace(child);
}

std::string XmlOpenStack::PrimingMarkup(std::size_t depth) const {
  std::string markup;
  for (std::size_t i = 0; i < depth && i < open_.size(); ++i) {
    markup += "<" + open_[i].qualifiedName;
    for (const NamespaceBinding& binding : bindings_[i]) markup += NamespaceDeclaration(binding.prefix, binding.uri);
    markup += ">";
  }
  return markup;
}

std::size_t XmlOpenStack::InnermostNamed(std::string_view qualifiedName) const {
  for (std::size_t i = open_.size(); i-- > 0;)
    if (open_[i].qualifiedName == qualifiedName) return i;
  return kNotFound;
}

std::size_t XmlOpenStack::InnermostParentOf(std::string_view qualifiedName) const {
  const std::string child(qualifiedName);
  for (std::size_t i = open_.size(); i-- > 0;) {
    const auto seen = children_.find(open_[i].qualifiedName);
    if (seen != children_.end() && seen->second.contains(child)) return i;
  }
  return kNotFound;
}

bool XmlOpenStack::Declares(std::string_view prefix) const {
  for (const std::vector<NamespaceBinding>& declared : bindings_)
    for (const NamespaceBinding& binding : declared)
      if (binding.prefix == prefix && !binding.uri.empty()) return true;
  return false;
}
