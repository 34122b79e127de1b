#include "package/xml/xml_open_stack.h"

namespace {

// Real documents nest a few dozen levels with short names and a few hundred element names; these bounds
// only stop hostile input.
constexpr std::size_t kDeepestNesting = 10000;
// Dropped levels of one name nested in each other take one entry, so hostile nesting keeps its content;
// expat's own stack still grows with every level, so their number is bounded too.
constexpr std::size_t kDeepestDroppedNesting = 200000;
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
                        const std::vector<XmlName>& watched, bool intact) {
  if (element.dropped && bindings.empty() && !open_.empty() && open_.back().dropped && bindings_.back().empty() &&
      open_.back().qualifiedName == element.qualifiedName) {
    if (repeated_ >= kDeepestDroppedNesting) return false;
    ++open_.back().repeat;
    ++repeated_;
    return true;
  }
  const std::size_t bytes = SizeOf(element, bindings);
  if (open_.size() >= kDeepestNesting || openBytes_ + bytes > kLongestOpenText) return false;
  const std::size_t parentAt = InnermostWritten();
  if (!element.dropped) {
    if (parentAt != kNotFound) {
      OpenXmlElement& parent = open_[parentAt];
      parent.hasChildElement = true;
      for (std::size_t i = 0; i < watched.size() && i < 32; ++i)
        if (watched[i].ns == element.ns && watched[i].local == element.local) parent.watchedChildren |= 1u << i;
      vocabulary_.Note(parent.name(), element.name(), intact);
    } else if (intact) {
      vocabulary_.NoteName(element.name());
    }
    ++written_;
  }
  openBytes_ += bytes;
  bindings_.push_back(std::move(bindings));
  open_.push_back(std::move(element));
  return true;
}

void XmlOpenStack::Pop() {
  if (open_.empty()) return;
  if (open_.back().repeat > 1) {
    --open_.back().repeat;
    --repeated_;
    return;
  }
  openBytes_ -= SizeOf(open_.back(), bindings_.back());
  if (!open_.back().dropped) --written_;
  open_.pop_back();
  bindings_.pop_back();
}

std::size_t XmlOpenStack::InnermostWritten() const {
  for (std::size_t i = open_.size(); i-- > 0;)
    if (!open_[i].dropped) return i;
  return kNotFound;
}

void XmlOpenStack::SeedChildren(const std::vector<std::string_view>& children) {
  if (open_.empty()) return;
  for (std::string_view child : children) {
    const std::size_t colon = child.find(':');
    const std::string* ns = Resolve(colon == std::string_view::npos ? std::string_view() : child.substr(0, colon));
    if (ns) vocabulary_.Note(open_.back().name(), {*ns, child.substr(colon + 1)}, true);
  }
}

std::string XmlOpenStack::PrimingMarkup(std::size_t depth) const {
  std::string markup;
  for (std::size_t i = 0; i < depth && i < open_.size(); ++i) {
    std::string tag = "<" + open_[i].qualifiedName;
    for (const NamespaceBinding& binding : bindings_[i]) tag += NamespaceDeclaration(binding.prefix, binding.uri);
    tag += ">";
    for (std::uint32_t copy = 0; copy < open_[i].repeat; ++copy) markup += tag;
  }
  return markup;
}

std::size_t XmlOpenStack::InnermostNamed(std::string_view qualifiedName) const {
  for (std::size_t i = open_.size(); i-- > 0;)
    if (open_[i].qualifiedName == qualifiedName) return i;
  return kNotFound;
}

std::size_t XmlOpenStack::InnermostParentOf(const XmlName& child) const {
  for (std::size_t i = open_.size(); i-- > 0;)
    if (!open_[i].dropped && vocabulary_.Holds(open_[i].name(), child, false)) return i;
  return kNotFound;
}

std::size_t XmlOpenStack::InnermostHolderOf(const XmlName& child) const {
  for (std::size_t i = open_.size(); i-- > 0;)
    if (!open_[i].dropped && MayStandIn(open_[i].name(), child, vocabulary_, false)) return i;
  return kNotFound;
}

const std::string* XmlOpenStack::Resolve(std::string_view prefix) const {
  for (std::size_t i = bindings_.size(); i-- > 0;)
    for (const NamespaceBinding& binding : bindings_[i])
      if (binding.prefix == prefix) return binding.uri.empty() ? nullptr : &binding.uri;
  return nullptr;
}
