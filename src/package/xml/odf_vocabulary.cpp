/*
 * Answers whether the schema knows a name and whether one element may hold another, from a text
 * table parsed into hash tables on first use. Each listed element gets a 16-bit number, found by
 * namespace and then local name, and a legal parent and child form one 32-bit key. The public
 * functions share a single Vocabulary that does not change once built; IsDrawingShape asks
 * OdfAllowsChild with a group as the parent.
 */
#include "package/xml/odf_vocabulary.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "package/xml/odf_vocabulary_table.h"

namespace {

// Stands for a name without a number, so next_ must never reach it.
constexpr std::uint16_t kNone = 0xFFFF;

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The table read once: per namespace its local names, numbered; the legal pairs by number.
class Vocabulary {
 public:
  static const Vocabulary& Get() {
    // Built on the first call; C++ runs this initialisation once even when threads race for it.
    static const Vocabulary vocabulary;
    return vocabulary;
  }

  std::size_t NamespaceIndex(std::string_view ns) const {
    for (std::size_t i = 0; i < kOdfNamespaceCount; ++i)
      if (ns == kOdfNamespaces[i].uri) return i;
    return kOdfNamespaceCount;
  }
  bool IsOpen(std::size_t ns) const { return ns == math_ || ns == xforms_; }
  std::uint16_t Index(const XmlName& name) const {
    const std::size_t ns = NamespaceIndex(name.ns);
    if (ns == kOdfNamespaceCount) return kNone;
    const auto found = locals_[ns].find(name.local);
    return found == locals_[ns].end() ? kNone : found->second;
  }
  bool AnyContent(std::uint16_t element) const { return anyContent_.contains(element); }
  bool Allows(std::uint16_t parent, std::uint16_t child) const {
    // The parent fills the high 16 bits: parent 2 with child 5 gives 0x00020005, a different key
    // from the reverse pair.
    return pairs_.contains(static_cast<std::uint32_t>(parent) << 16 | child);
  }
  std::uint16_t Named(std::string_view qualified) const {
    const std::size_t colon = qualified.find(':');
    const std::size_t ns = PrefixIndex(qualified.substr(0, colon));
    const auto found = locals_[ns].find(qualified.substr(colon + 1));
    return found == locals_[ns].end() ? kNone : found->second;
  }

 private:
  // Works in two passes, because a line may name children whose own line comes later: the first
  // numbers every word, the second can then look up both ends of each pair. locals_ gets its full
  // size beforehand, since Number indexes it by namespace.
  Vocabulary() : locals_(kOdfNamespaceCount) {
    math_ = PrefixIndex("math");
    xforms_ = PrefixIndex("xforms");
    std::vector<std::vector<std::string_view>> lines;
    for (std::size_t i = 0; i < kOdfElementCount; ++i) {
      std::vector<std::string_view>& words = lines.emplace_back();
      std::string_view line = kOdfElements[i];
      while (!line.empty()) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        // After the last word there is no space left, and the empty view ends the loop.
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
      }
      for (std::string_view word : words)
        if (word != "*") Number(word);
    }
    for (const std::vector<std::string_view>& words : lines) {
      const std::uint16_t parent = Named(words[0]);
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "*")
          anyContent_.insert(parent);
        else
          pairs_.insert(static_cast<std::uint32_t>(parent) << 16 | Named(words[i]));
      }
    }
  }
  std::size_t PrefixIndex(std::string_view prefix) const {
    for (std::size_t i = 0; i < kOdfNamespaceCount; ++i)
      if (prefix == kOdfNamespaces[i].prefix) return i;
    return 0;  // the generated table names only its own prefixes
  }
  void Number(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    // A name met again keeps its first number, as emplace leaves an existing entry alone; next_
    // still advances, so numbers can have gaps. The keys are views into the table's own strings.
    locals_[PrefixIndex(qualified.substr(0, colon))].emplace(qualified.substr(colon + 1), next_++);
  }

  std::vector<std::unordered_map<std::string_view, std::uint16_t, ViewHash, std::equal_to<>>> locals_;
  std::unordered_set<std::uint32_t> pairs_;
  std::unordered_set<std::uint16_t> anyContent_;
  std::uint16_t next_ = 0;
  std::size_t math_ = 0, xforms_ = 0;
};

}  // namespace

bool IsOdfElement(const XmlName& name) {
  const Vocabulary& v = Vocabulary::Get();
  const std::size_t ns = v.NamespaceIndex(name.ns);
  return ns != kOdfNamespaceCount && (v.IsOpen(ns) || v.Index(name) != kNone);
}

bool OdfAllowsChild(const XmlName& parent, const XmlName& child) {
  const Vocabulary& v = Vocabulary::Get();
  const std::size_t parentNs = v.NamespaceIndex(parent.ns);
  // Inside MathML and XForms content the schema says nothing; their own names stand in each other.
  if (parentNs != kOdfNamespaceCount && v.IsOpen(parentNs) && v.NamespaceIndex(child.ns) == parentNs) return true;
  const std::uint16_t p = v.Index(parent);
  if (p == kNone) return false;
  // Comes before the child's lookup, so an element of any content accepts even a child that has no
  // number.
  if (v.AnyContent(p)) return true;
  const std::uint16_t c = v.Index(child);
  return c != kNone && v.Allows(p, c);
}

bool IsDrawingShape(const XmlName& name) {
  static constexpr XmlName kGroup{"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", "g"};
  static constexpr std::string_view kDr3dNs = "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0";
  // A group may also hold children that are no shapes, such as svg:title; the namespace test drops
  // those, and the glue point has to be excluded by name.
  if (name.ns != kGroup.ns && name.ns != kDr3dNs) return false;
  return name.local != "glue-point" && OdfAllowsChild(kGroup, name);
}
