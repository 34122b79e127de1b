/*
 * Tracks the elements open at the current place in the input, with the namespaces they declare,
 * and answers where a later element may go. Push and Pop keep `open_` and `bindings_` matched
 * index for index, and `openBytes_` and `written_` in step with them; Push also feeds the
 * vocabulary that the parent searches consult. For a fresh parser, PrimeParser writes the open
 * tags with numbered aliases for namespace names, and RealNamespace turns the names it reports
 * back.
 */
#include "package/xml/xml_open_stack.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

// Real documents nest a few dozen levels with short names and a few hundred element names; these bounds
// only stop hostile input.
constexpr std::size_t kDeepestNesting = 10000;
// Dropped levels of one name nested in each other take one entry, so hostile nesting keeps its content
// however deep it goes: only the count grows.
constexpr std::uint32_t kDeepestDroppedRun = std::numeric_limits<std::uint32_t>::max() - 1;
// Stands for a namespace name in a primed parser: short, and no real document's namespace name.
constexpr std::string_view kAliasPrefix = "x-odrevo:";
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

// Push adds this and Pop subtracts it, so an element's names must not change while it is open, or
// `openBytes_` drifts.
std::size_t SizeOf(const OpenXmlElement& element, const std::vector<NamespaceBinding>& bindings) {
  std::size_t bytes = element.qualifiedName.size() + element.ns.size() + element.local.size();
  for (const NamespaceBinding& binding : bindings) bytes += binding.prefix.size() + binding.uri.size();
  return bytes;
}

bool XmlOpenStack::Push(OpenXmlElement element, std::vector<NamespaceBinding> bindings,
                        const std::vector<XmlName>& watched, bool intact) {
  // Levels share an entry when neither declares a namespace, so taking one off leaves the bindings
  // in force unchanged. `unprimed` stays as it is, which counts the new level as one the parser
  // knows.
  if (element.dropped && bindings.empty() && !open_.empty() && open_.back().dropped && bindings_.back().empty() &&
      open_.back().qualifiedName == element.qualifiedName) {
    if (open_.back().repeat >= kDeepestDroppedRun) return false;
    ++open_.back().repeat;
    return true;
  }
  const std::size_t bytes = SizeOf(element, bindings);
  if (open_.size() >= kDeepestNesting || openBytes_ + bytes > kLongestOpenText) return false;
  // Dropped tags are not written, so in the output the child belongs to the nearest element that
  // is. Looked up before the push, which would make the new element its own parent.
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
    // Levels the parser knows go first: with `repeat` 5 and `unprimed` 3, two pops leave 3 and 3,
    // and a third makes both 2. The cap keeps `repeat - unprimed` from wrapping below zero.
    open_.back().unprimed = std::min(open_.back().unprimed, open_.back().repeat);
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
    // A name without a colon resolves through the default namespace, and `colon + 1` wraps to 0 to
    // take it whole; a prefix that resolves to nothing is skipped.
    const std::string* ns = Resolve(colon == std::string_view::npos ? std::string_view() : child.substr(0, colon));
    if (ns) vocabulary_.Note(open_.back().name(), {*ns, child.substr(colon + 1)}, true);
  }
}

std::string XmlOpenStack::PrimeParser() {
  aliased_.clear();
  std::unordered_map<std::string_view, std::size_t> aliases;
  std::string markup;
  for (std::size_t i = 0; i < open_.size(); ++i) {
    OpenXmlElement& element = open_[i];
    std::string tag = "<" + element.qualifiedName;
    for (const NamespaceBinding& binding : bindings_[i]) {
      // The xml prefix may only ever be bound to its own name; an undeclaration stays one.
      if (binding.prefix == "xml" || binding.uri.empty()) {
        tag += NamespaceDeclaration(binding.prefix, binding.uri);
        continue;
      }
      // A namespace name met again keeps its first number, so the parser still sees equal names as
      // equal. The map's keys view strings in `bindings_`, which this loop leaves alone.
      const auto [alias, added] = aliases.emplace(binding.uri, aliased_.size());
      if (added) aliased_.push_back(binding.uri);
      tag += NamespaceDeclaration(binding.prefix, std::string(kAliasPrefix) + std::to_string(alias->second));
    }
    tag += ">";
    // An outer entry gets one copy whatever its `repeat`: a run of 10 there leaves 9 in
    // `unprimed`.
    const std::uint32_t primed = i + 1 == open_.size() ? std::min(element.repeat, kPrimedRepeats) : 1;
    element.unprimed = element.repeat - primed;
    for (std::uint32_t copy = 0; copy < primed; ++copy) markup += tag;
  }
  return markup;
}

std::string_view XmlOpenStack::RealNamespace(std::string_view reported) const {
  if (!reported.starts_with(kAliasPrefix)) return reported;
  const std::string_view digits = reported.substr(kAliasPrefix.size());
  std::size_t alias = 0;
  for (char c : digits) {
    // Stopping once `alias` passes the table's size keeps the multiplication from overflowing.
    // With 3 aliases, number 2 is found and 7 comes back as reported.
    if (c < '0' || c > '9' || alias > aliased_.size()) return reported;
    alias = alias * 10 + static_cast<std::size_t>(c - '0');
  }
  return !digits.empty() && alias < aliased_.size() ? std::string_view(aliased_[alias]) : reported;
}

// Declares no namespaces, so prefixed names here suit just a parser that does not process them; a
// repeated entry counts as one level.
std::string XmlOpenStack::CheckPriming(std::size_t depth) const {
  std::string markup;
  for (std::size_t i = 0; i < depth && i < open_.size(); ++i)
    markup += "<" + open_[i].qualifiedName + ">";
  return markup;
}

std::uint32_t XmlOpenStack::ParserLevelsOfInnermost() const {
  return open_.empty() ? 0 : open_.back().repeat - open_.back().unprimed;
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
  // Innermost first, so an inner declaration hides an outer one; an empty one ends the search with
  // null instead of letting the outer one show.
  for (std::size_t i = bindings_.size(); i-- > 0;)
    for (const NamespaceBinding& binding : bindings_[i])
      if (binding.prefix == prefix) return binding.uri.empty() ? nullptr : &binding.uri;
  return nullptr;
}
