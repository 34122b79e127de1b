#include "package/xml/xml_resync.h"

#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "package/file_io.h"
#include "package/xml/expat_feed.h"
#include "package/xml/xml_input_window.h"
#include "package/xml/xml_local_mend.h"
#include "package/xml/xml_placement.h"
#include "package/xml/xml_resume_point.h"
#include "package/xml/xml_self_check.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr std::size_t kFirstPieceSize = 1024;
// The bytes after a place to go on (past its own tag) that must parse before the place is taken.
constexpr std::size_t kCheckStretch = 64;
// A token or tag longer than this is no place to mend or go on.
constexpr std::size_t kLookAhead = 64 * 1024;
constexpr std::uint64_t kLongestToken = 8 * 1024 * 1024;
// Every new parser is put back in place by the open start tags; their bytes are bounded in total so
// that hostile input (deep nesting with damage everywhere) cannot make the pass quadratic. A part with
// garbage after each of its shapes spends a few hundred bytes per shape.
constexpr std::uint64_t kPrimingAllowance = 256ull * 1024 * 1024;
constexpr std::uint64_t kPrimingPerInputByte = 16;
// Levels a parser may open beyond those it was primed with before it is put in place anew with only a
// few of a deep run's levels: expat's own stack stays small however deep the part nests.
constexpr std::int64_t kParserGrowth = 2 * kPrimedRepeats;

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Bound to a prefix nothing declared, so that the element's tags still pair up; such tags are dropped.
constexpr std::string_view kUndeclaredNs = "urn:x-odrevo:undeclared-prefix";
// How far ahead the tag after a displaced shape is looked for.
constexpr std::size_t kNextTagWindow = 4096;
// An element the stretch after a place to go on opens must end at least this far in to count.
constexpr std::size_t kShortestClosedStretch = 8;

// A writer's stray control character comes alone; a longer run of them is a zeroed or garbled stretch.
constexpr std::size_t kLongestStrayRun = 8;

bool HoldsDamagedRun(std::string_view bytes) {
  std::size_t run = 0;
  for (const char c : bytes) {
    const bool control = static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    run = control ? run + 1 : 0;
    if (run >= kLongestStrayRun) return true;
  }
  return false;
}

std::string QualifiedName(const Triplet& name) {
  return name.prefix.empty() ? std::string(name.local) : std::string(name.prefix) + ":" + std::string(name.local);
}

// An expat parser made anew for each place the pass goes on; its memory is kept from one to the next.
class ParserHandle {
 public:
  explicit ParserHandle(unsigned long salt) : salt_(salt) {}
  ~ParserHandle() { Reset(); }
  ParserHandle(const ParserHandle&) = delete;
  ParserHandle& operator=(const ParserHandle&) = delete;
  XML_Parser get() const { return parser_; }
  // `namespaces`: false for a parser that judges well-formedness alone.
  bool Make(bool namespaces = true) {
    if (!parser_ || namespaces != namespaces_ || !XML_ParserReset(parser_, nullptr)) {
      Reset();
      parser_ = namespaces ? XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator) : XML_ParserCreate(nullptr);
      namespaces_ = namespaces;
    }
    if (!parser_) return false;
    if (namespaces) XML_SetReturnNSTriplet(parser_, XML_TRUE);
    XML_SetHashSalt(parser_, salt_);
    return true;
  }
  bool Parse(std::string_view bytes, bool last) {
    return XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last) == XML_STATUS_OK;
  }

 private:
  void Reset() {
    if (parser_) XML_ParserFree(parser_);
    parser_ = nullptr;
  }
  XML_Parser parser_ = nullptr;
  bool namespaces_ = true;
  unsigned long salt_;
};

class ResyncPass {
 public:
  // `goOn`: false cuts the part at its first damage instead of going on after it.
  ResyncPass(int in, const std::wstring& path, const XmlResyncOptions& options, bool goOn)
      : in_(in), path_(path), options_(options), goOn_(goOn), input_(in), parser_(salt_), check_(salt_) {}

  XmlResyncResult Run();

 private:
  enum class Stop { End, Fault, Fatal };

  // What the current parser has been fed after the start tags that put it in place: a replacement
  // for a mended token (standing for input [leadInput, inputFrom)), then input from `inputFrom` on.
  struct Feed {
    std::uint64_t priming = 0;
    std::string lead;
    std::uint64_t leadInput = 0;
    std::uint64_t inputFrom = 0;
    std::uint64_t inputFed = 0;
    bool leadFed = false;
    // Expat copies every piece into its own buffer: a parser that goes on after damage is fed small
    // pieces first, since the next damage may be a few hundred bytes away.
    std::size_t pieceSize = kFirstPieceSize;
  };

  // Open elements left behind (outermost first, with what each declared).
  struct Displaced {
    std::size_t holderDepth;  // the open elements that stayed; the shape stood below them
    std::vector<std::pair<OpenXmlElement, std::vector<NamespaceBinding>>> left;
  };

  static ResyncPass& Of(void* data) { return *static_cast<ResyncPass*>(data); }
  static void OnNamespace(void* data, const XML_Char* prefix, const XML_Char* uri);
  static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
  static void OnEnd(void* data, const XML_Char* name);
  static void OnText(void* data, const XML_Char*, int) { Of(data).MarkComplete(); }
  static void OnComment(void* data, const XML_Char*) { Of(data).MarkComplete(); }
  static void OnInstruction(void* data, const XML_Char*, const XML_Char*) { Of(data).MarkComplete(); }
  static void OnCdataStart(void* data);
  static void OnCdataEnd(void* data);

  bool Priming() const { return XML_GetCurrentByteIndex(parser_.get()) < static_cast<XML_Index>(feed_.priming); }
  void MarkComplete();
  void Halt(bool fatal);
  bool AcceptRoot(const Triplet& name, const XML_Char** attributes);
  bool PlaceElement(OpenXmlElement& element);
  bool BeyondDeepestNesting(const XmlName& name) const;
  void DropTag();
  bool RequestReprime();
  Displaced LeftFrom(std::size_t keep) const;
  bool NextBelongsInHolder(std::uint64_t offset);
  void ReopenLeft(std::uint64_t offset);
  std::string StartTagOf(const OpenXmlElement& element, const std::vector<NamespaceBinding>& bindings);

  bool StartParser(const std::string& lead, std::uint64_t leadInput, std::uint64_t inputFrom);
  bool SpendPriming(std::size_t bytes);
  Stop ParseOn();
  std::string_view ReadWindow(std::uint64_t offset, std::size_t size) { return input_.At(offset, size); }
  struct Place {
    std::uint64_t offset;
    bool insideLead;
  };
  Place InputAt(std::uint64_t fed) const;

  bool EnsureOutput();
  void Write(std::string_view bytes);
  void FlushTo(std::uint64_t fed);
  void CloseFrom(std::size_t depth);

  bool TryLocalMend(const Place& place, std::string_view window);
  bool TryResync(std::uint64_t from);
  bool StretchParses(std::string_view bytes, const ResumePoint& point);
  bool ParsesInOpenElements(std::string_view bytes);
  void GoOnAt(std::uint64_t offset, const ResumePoint& point, bool afterDamage, bool atStartTag);
  bool StandOnCanonicalRoot(const Place& place);
  bool ReplaceRoot();
  XmlResyncResult Finish(bool cut);

  int in_;
  const std::wstring& path_;
  const XmlResyncOptions& options_;
  const bool goOn_;
  XmlInputWindow input_;
  // One hash salt for every parser of the pass: a fresh parser would otherwise draw one from the
  // system's entropy each time, a hundred thousand times for a part damaged all over.
  const unsigned long salt_ = std::random_device{}();
  ParserHandle parser_;
  ParserHandle check_;
  Feed feed_;
  std::uint64_t kept_ = 0;     // fed position just past the last complete markup or text
  std::uint64_t flushed_ = 0;  // fed position up to which the output has it
  std::uint64_t inputRead_ = 0;
  std::uint64_t primingSpent_ = 0;

  XmlOpenStack stack_;
  std::vector<NamespaceBinding> pendingBindings_;
  bool insideCdata_ = false;
  bool rootSeen_ = false;
  bool rootChecked_ = false;  // the root in force is the document's accepted one or the canonical one
  bool rootRejected_ = false;
  std::uint64_t rootTagStart_ = 0, rootTagEnd_ = 0;
  std::vector<NamespaceBinding> rootBindings_;
  std::string rootVersion_;
  bool strict_ = false;
  bool fatal_ = false;
  // A start tag read after damage that stands in an outer open element: the pass goes on there.
  std::optional<std::pair<std::uint64_t, std::size_t>> reopen_;  // fed position of the tag, elements kept
  // The written elements a shape read after damage had to leave so as to stand where it may: once the
  // shape has ended, they are opened again when what follows belongs in them, so that the rest of a
  // paragraph and the paragraphs after it still come out.
  std::optional<Displaced> displaced_;
  bool reopenLeft_ = false;  // the reprime at `reprime_` opens the left elements again first
  bool skipEnd_ = false;  // the start tag that stopped the parse had no element pushed: ignore its end
  // Where the parser is put in place anew with the stack as it stands (a deep run, see kParserGrowth).
  std::optional<std::uint64_t> reprime_;
  std::int64_t parserGrowth_ = 0;  // levels opened in the parser in use beyond those it was primed with

  std::optional<PendingFile> out_;
  bool writeFailed_ = false;
  XmlResyncResult result_;
};

void ResyncPass::OnNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
  Of(data).pendingBindings_.push_back({prefix ? prefix : "", uri ? uri : ""});
}

void ResyncPass::OnStart(void* data, const XML_Char* rawName, const XML_Char** attributes) {
  ResyncPass& pass = Of(data);
  std::vector<NamespaceBinding> bindings = std::move(pass.pendingBindings_);
  pass.pendingBindings_.clear();
  if (pass.Priming()) return;
  Triplet name = SplitTriplet(rawName);
  name.ns = pass.stack_.RealNamespace(name.ns);
  OpenXmlElement element{QualifiedName(name), std::string(name.ns), std::string(name.local)};
  const Place place = pass.InputAt(static_cast<std::uint64_t>(XML_GetCurrentByteIndex(pass.parser_.get())));
  if (!place.insideLead) {
    element.tagAt = place.offset;
    element.tagLength = static_cast<std::uint32_t>(XML_GetCurrentByteCount(pass.parser_.get()));
  }
  bool intact = !pass.strict_;
  if (!pass.rootSeen_) {
    pass.rootBindings_ = bindings;
    if (!pass.AcceptRoot(name, attributes)) return;
  } else {
    const std::size_t parent = pass.stack_.InnermostWritten();
    intact = intact && parent + 1 == pass.stack_.depth();  // no dropped element between
    if (!pass.PlaceElement(element)) return;
  }
  if (name.prefix.empty() && !pass.strict_ && !element.dropped) pass.stack_.NoteUnprefixedName();
  const bool dropped = element.dropped;
  if (!pass.stack_.Push(std::move(element), std::move(bindings), pass.options_.watched, intact)) {
    pass.Halt(true);
    return;
  }
  if (dropped) pass.DropTag();
  pass.MarkComplete();
  if (++pass.parserGrowth_ > kParserGrowth) pass.RequestReprime();
}

// Decides whether `element` (not the root) is written where it stands: beyond the deepest nesting
// written, under a prefix nothing declared, and after damage under an unknown name, its tags are
// dropped. After damage, or below a dropped element, it must also be able to stand in the innermost
// written element; when only an outer one can hold it, the elements in between are closed and the
// pass goes on there (false: the parse stops for that).
bool ResyncPass::PlaceElement(OpenXmlElement& element) {
  const XmlName name = element.name();
  const std::size_t parent = stack_.InnermostWritten();
  if (BeyondDeepestNesting(name)) {
    if (result_.reason.empty()) result_.reason = "nesting deeper than LibreOffice opens in good time";
    ++result_.markupLeftOut;
    element.dropped = true;
    return true;
  }
  if (name.ns == kUndeclaredNs) {
    element.dropped = true;
    return true;
  }
  const bool displaced = parent != XmlOpenStack::kNotFound && parent + 1 != stack_.depth();
  if (!strict_ && !displaced) return true;
  if (!IsKnownElement(name, stack_.vocabulary())) {
    element.dropped = true;
    return true;
  }
  if (parent == XmlOpenStack::kNotFound ||
      MayStandIn(stack_.elements()[parent].name(), name, stack_.vocabulary(), false))
    return true;
  const std::size_t holder = stack_.InnermostHolderOf(name);
  if (holder == XmlOpenStack::kNotFound) {
    element.dropped = true;
    return true;
  }
  reopen_.emplace(static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get())), holder + 1);
  skipEnd_ = true;
  Halt(false);
  return false;
}

// At the deepest nesting written, every element's tags go. Well before it, so do those of a container
// nested in one that takes the same content (a group in a group): its shapes stand in the outer one,
// with room left for their own nesting.
bool ResyncPass::BeyondDeepestNesting(const XmlName& name) const {
  const std::size_t depth = stack_.writtenDepth();
  if (depth >= kDeepestWrittenNesting) return true;
  const std::size_t parent = stack_.InnermostWritten();
  return depth >= kDeepestNestedContainer && parent != XmlOpenStack::kNotFound &&
         TakesContentOf(stack_.elements()[parent].name(), name);
}

// Stops the parse after the current tag, so that a parser primed with the stack as it stands goes on
// from there. A tag inside a mended token's replacement has no place of its own in the input; its
// parser goes on as it is.
bool ResyncPass::RequestReprime() {
  const auto end = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get()) +
                                              XML_GetCurrentByteCount(parser_.get()));
  if (end < feed_.priming + feed_.lead.size()) return false;
  reprime_ = end;
  Halt(false);
  return true;
}

// Leaves the current tag out of the output: what came before it is written, its own bytes are passed.
void ResyncPass::DropTag() {
  const int count = XML_GetCurrentByteCount(parser_.get());
  if (count <= 0) return;  // the end of an empty-element tag, dropped with its start
  const auto start = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get()));
  FlushTo(start);
  flushed_ = std::max(flushed_, start + static_cast<std::uint64_t>(count));
}

void ResyncPass::OnEnd(void* data, const XML_Char*) {
  ResyncPass& pass = Of(data);
  if (std::exchange(pass.skipEnd_, false)) return;
  if (!pass.stack_.empty() && pass.stack_.elements().back().dropped) pass.DropTag();
  pass.stack_.Pop();
  pass.MarkComplete();
  --pass.parserGrowth_;
  if (pass.displaced_ && pass.stack_.depth() < pass.displaced_->holderDepth) pass.displaced_.reset();
  if (pass.displaced_ && pass.stack_.depth() == pass.displaced_->holderDepth) {
    pass.reopenLeft_ = pass.RequestReprime();  // the shape has ended
    return;
  }
  // The parser holds no more levels of the innermost run: its next end tag needs a parser primed anew.
  if (!pass.stack_.empty() && pass.stack_.ParserLevelsOfInnermost() == 0) pass.RequestReprime();
}

ResyncPass::Displaced ResyncPass::LeftFrom(std::size_t keep) const {
  Displaced displaced{keep, {}};
  for (std::size_t i = keep; i < stack_.depth(); ++i) {
    if (stack_.elements()[i].dropped) continue;
    const OpenXmlElement& open = stack_.elements()[i];
    OpenXmlElement element{open.qualifiedName, open.ns, open.local};
    element.tagAt = open.tagAt;
    element.tagLength = open.tagLength;
    displaced.left.emplace_back(std::move(element), stack_.BindingsOf(i));
  }
  return displaced;
}

// What follows the displaced shape at `offset` stands where the shape stood: another element that may
// stand there, an end tag of an element that stayed open, or the end of the part.
bool ResyncPass::NextBelongsInHolder(std::uint64_t offset) {
  const std::string_view window = ReadWindow(offset, kNextTagWindow);
  const std::size_t at = window.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return window.size() < kNextTagWindow;
  if (window[at] != '<') return false;
  const std::string_view bytes = window.substr(at);
  const std::string_view name = TagNameAt(bytes);
  if (name.empty() || !IsStrictName(name, stack_)) return false;
  if (bytes.starts_with("</")) return stack_.InnermostNamed(name) != XmlOpenStack::kNotFound;
  const std::size_t colon = name.find(':');
  const std::string* ns = stack_.Resolve(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
  const XmlName element{ns ? std::string_view(*ns) : std::string_view(),
                        colon == std::string_view::npos ? name : name.substr(colon + 1)};
  const std::size_t holder = stack_.InnermostWritten();
  return holder != XmlOpenStack::kNotFound && MayStandIn(stack_.elements()[holder].name(), element, stack_.vocabulary(), false);
}

// The start tag as the document wrote it where the input still has it, else its name with what it declared.
std::string ResyncPass::StartTagOf(const OpenXmlElement& element, const std::vector<NamespaceBinding>& bindings) {
  if (element.tagLength > 0) {
    const std::string_view tag = ReadWindow(element.tagAt, element.tagLength);
    if (tag.size() == element.tagLength && tag.starts_with("<" + element.qualifiedName) && tag.ends_with(">") &&
        !tag.ends_with("/>"))
      return std::string(tag);
  }
  std::string tag = "<" + element.qualifiedName;
  for (const NamespaceBinding& binding : bindings) tag += NamespaceDeclaration(binding.prefix, binding.uri);
  return tag + ">";
}

void ResyncPass::ReopenLeft(std::uint64_t offset) {
  Displaced displaced = std::move(*displaced_);
  displaced_.reset();
  if (NextBelongsInHolder(offset)) return;
  for (auto& [element, bindings] : displaced.left) {
    Write(StartTagOf(element, bindings));
    stack_.Push(std::move(element), std::move(bindings), options_.watched);
  }
}

void ResyncPass::OnCdataStart(void* data) {
  Of(data).insideCdata_ = true;
  Of(data).MarkComplete();
}

void ResyncPass::OnCdataEnd(void* data) {
  Of(data).insideCdata_ = false;
  Of(data).MarkComplete();
}

// An event from inside an internal entity has no bytes of its own; the reference is kept with the next
// event that has.
void ResyncPass::MarkComplete() {
  const int count = XML_GetCurrentByteCount(parser_.get());
  if (count > 0) kept_ = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get())) + count;
}

void ResyncPass::Halt(bool fatal) {
  fatal_ = fatal_ || fatal;
  XML_StopParser(parser_.get(), XML_FALSE);
}

bool ResyncPass::AcceptRoot(const Triplet& name, const XML_Char** attributes) {
  rootSeen_ = true;
  result_.rootNs = name.ns;
  result_.rootLocal = name.local;
  if (!options_.root || rootChecked_) return true;
  rootChecked_ = true;
  if (!NeedsCanonicalRoot(*options_.root, name.ns, QualifiedName(name), rootBindings_)) return true;
  for (const XML_Char** a = attributes; a && a[0]; a += 2) {
    const Triplet attribute = SplitTriplet(a[0]);
    if (attribute.local == "version" && attribute.prefix == "office") rootVersion_ = a[1];
  }
  rootRejected_ = true;
  rootTagStart_ = kept_ = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get()));
  rootTagEnd_ = rootTagStart_ + static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_.get()));
  Halt(false);
  return false;
}

bool ResyncPass::SpendPriming(std::size_t bytes) {
  primingSpent_ += bytes;
  return primingSpent_ <= kPrimingAllowance + kPrimingPerInputByte * inputRead_;
}

bool ResyncPass::StartParser(const std::string& lead, std::uint64_t leadInput, std::uint64_t inputFrom) {
  if (!parser_.Make()) return false;
  XML_SetUserData(parser_.get(), this);
  XML_SetStartNamespaceDeclHandler(parser_.get(), OnNamespace);
  XML_SetElementHandler(parser_.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser_.get(), OnText);
  XML_SetCommentHandler(parser_.get(), OnComment);
  XML_SetProcessingInstructionHandler(parser_.get(), OnInstruction);
  XML_SetCdataSectionHandler(parser_.get(), OnCdataStart, OnCdataEnd);
  const std::string priming = stack_.PrimeParser();
  feed_ = Feed{priming.size(), lead, leadInput, inputFrom, 0, false};
  kept_ = flushed_ = priming.size();
  pendingBindings_.clear();
  skipEnd_ = reopenLeft_ = false;
  reprime_.reset();
  parserGrowth_ = 0;
  return SpendPriming(priming.size()) && parser_.Parse(priming, false);
}

ResyncPass::Stop ResyncPass::ParseOn() {
  if (!feed_.leadFed) {
    feed_.leadFed = true;
    if (!feed_.lead.empty() && !parser_.Parse(feed_.lead, false)) return fatal_ ? Stop::Fatal : Stop::Fault;
  }
  for (;;) {
    const std::uint64_t offset = feed_.inputFrom + feed_.inputFed;
    const std::string_view piece = input_.At(offset, feed_.pieceSize);
    feed_.pieceSize = std::min(2 * feed_.pieceSize, kPieceSize);
    if (input_.failed()) return Stop::Fatal;
    feed_.inputFed += piece.size();
    inputRead_ = std::max(inputRead_, offset + piece.size());
    const bool last = piece.empty();
    if (!parser_.Parse(piece, last))
      return fatal_ ? Stop::Fatal : Stop::Fault;
    if (last) return Stop::End;
    const std::uint64_t fed = feed_.priming + feed_.lead.size() + feed_.inputFed;
    if (fed - static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get())) > kLongestToken) {
      if (result_.reason.empty()) result_.reason = "a token longer than any a drawing holds";
      return Stop::Fatal;
    }
  }
}


ResyncPass::Place ResyncPass::InputAt(std::uint64_t fed) const {
  const std::uint64_t leadEnd = feed_.priming + feed_.lead.size();
  if (fed < leadEnd) return {feed_.leadInput, true};
  return {feed_.inputFrom + (fed - leadEnd), false};
}

bool ResyncPass::EnsureOutput() {
  if (!out_) out_.emplace(path_);
  if (!out_->valid()) writeFailed_ = true;
  return !writeFailed_;
}

void ResyncPass::Write(std::string_view bytes) {
  if (EnsureOutput() && !WriteAll(out_->fd(), bytes.data(), bytes.size())) writeFailed_ = true;
}

// The output is begun at the first fault, even with nothing to flush yet: a part without one is left
// as it is.
void ResyncPass::FlushTo(std::uint64_t fed) {
  if (!EnsureOutput() || fed <= flushed_) return;
  const std::uint64_t leadEnd = feed_.priming + feed_.lead.size();
  if (flushed_ < leadEnd) {
    const std::uint64_t end = std::min(fed, leadEnd);
    Write(std::string_view(feed_.lead).substr(flushed_ - feed_.priming, end - flushed_));
    flushed_ = end;
  }
  if (fed > flushed_) {
    const std::uint64_t count = fed - flushed_;
    const std::uint64_t from = feed_.inputFrom + (flushed_ - leadEnd);
    if (CopyRange(in_, from, count, out_->fd()) != static_cast<long long>(count)) writeFailed_ = true;
  }
  flushed_ = fed;
}

void ResyncPass::CloseFrom(std::size_t depth) {
  if (insideCdata_) Write("]]>");
  insideCdata_ = false;
  Write(ClosingMarkup(stack_.elements(), depth, options_.addition));
  while (stack_.depth() > depth) stack_.Pop();
}

bool ResyncPass::TryLocalMend(const Place& place, std::string_view window) {
  if (place.insideLead || insideCdata_) return false;
  std::optional<LocalMend> mend = MendLocally(window);
  if (!mend && XML_GetErrorCode(parser_.get()) == XML_ERROR_UNBOUND_PREFIX) {
    mend = MendUndeclaredPrefixes(window, [this](std::string_view prefix) { return stack_.Declares(prefix); },
                                  kUndeclaredNs);
    // Either the element's tags or some of its attributes go: the part is not whole.
    if (mend) ++result_.markupLeftOut;
  }
  if (!mend) return false;
  // A dropped run of control characters is a damaged stretch skipped, not a writer's fault mended: what
  // follows it is held to the rules for what follows damage, and the part is not reported whole.
  if (HoldsDamagedRun(window.substr(0, mend->consumed))) {
    strict_ = true;
    ++result_.resyncs;
  } else {
    ++result_.localMends;
  }
  if (StartParser(mend->replacement, place.offset, place.offset + mend->consumed)) return true;
  fatal_ = true;
  return false;
}

// The stretch is judged on well-formedness alone: a tag in it with a name that is not accepted after a
// resync is skipped when the part is read on, like any other damage. A start tag whose element ends
// well-formed within the stretch is a place to go on even when damage follows at once: damage between
// shapes must cost only the damage.
bool ResyncPass::StretchParses(std::string_view bytes, const ResumePoint& point) {
  const std::size_t tag = TagLengthAt(bytes);
  if (tag == 0 || !check_.Make(false)) return false;
  std::string priming = stack_.CheckPriming(point.keep);
  for (const OpenXmlElement& container : point.standIns) priming += "<" + container.qualifiedName + ">";
  if (!SpendPriming(priming.size())) return false;
  struct Depth {
    XML_Parser parser;
    std::uint64_t from;  // where the stretch begins in the check parser's input
    int open = 0;
    std::uint64_t closedAt = 0;  // stretch bytes up to the end of the element the tag opened
  } depth{check_.get(), priming.size()};
  if (!check_.Parse(priming, false)) return false;
  if (bytes.starts_with("</")) return check_.Parse(bytes.substr(0, tag + kCheckStretch), false);
  XML_SetUserData(check_.get(), &depth);
  XML_SetElementHandler(
      check_.get(), [](void* data, const XML_Char*, const XML_Char**) { ++static_cast<Depth*>(data)->open; },
      [](void* data, const XML_Char*) {
        Depth& d = *static_cast<Depth*>(data);
        if (--d.open == 0 && d.closedAt == 0)
          d.closedAt = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(d.parser) + XML_GetCurrentByteCount(d.parser)) - d.from;
      });
  const bool parses = check_.Parse(bytes.substr(0, tag + kCheckStretch), false);
  if (parses || depth.closedAt >= tag + kShortestClosedStretch) return true;
  // An empty element that leaves open elements behind: what follows it goes on in them once they are
  // opened again (see Displaced).
  return depth.closedAt == tag && point.standIns.empty() && point.keep < stack_.depth() &&
         ParsesInOpenElements(bytes.substr(tag, kCheckStretch));
}

bool ResyncPass::ParsesInOpenElements(std::string_view bytes) {
  const std::string priming = stack_.CheckPriming(stack_.depth());
  return check_.Make(false) && SpendPriming(priming.size()) && check_.Parse(priming, false) &&
         check_.Parse(bytes, false);
}

// `afterDamage`: damage was skipped to get here (a resync), rather than elements closed so that the
// tag at `offset` stands where it may. A start tag that closes written elements leaves them behind
// (see Displaced).
void ResyncPass::GoOnAt(std::uint64_t offset, const ResumePoint& point, bool afterDamage, bool atStartTag) {
  if (atStartTag && point.standIns.empty() && stack_.writtenDepth() > 0 && point.keep < stack_.depth()) {
    Displaced left = LeftFrom(point.keep);
    if (!left.left.empty()) displaced_ = std::move(left);
  } else if (displaced_ && point.keep <= displaced_->holderDepth) {
    displaced_.reset();
  }
  CloseFrom(point.keep);
  for (const OpenXmlElement& container : point.standIns) {
    Write("<" + container.qualifiedName + ">");
    stack_.Push(container, {}, options_.watched);
  }
  if (afterDamage) ++result_.resyncs;
  strict_ = true;
  if (!StartParser({}, offset, offset)) fatal_ = true;
}

// Skips forward from `from` to the first tag that is a place to go on and goes on there. The token at
// `from` is the one at fault: as an end tag it may still close an outer element, as a start tag it is
// skipped.
bool ResyncPass::TryResync(std::uint64_t from) {
  if (!goOn_) return false;
  for (std::uint64_t base = from;;) {
    const std::string_view window = ReadWindow(base, kPieceSize);
    const bool more = window.size() == kPieceSize;
    std::size_t next = window.size();
    for (std::size_t at = 0; at < window.size(); ++at) {
      const void* hit = std::memchr(window.data() + at, '<', window.size() - at);
      if (!hit) break;
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - window.data());
      if (more && at > 0 && window.size() - at < kLookAhead / 2) {
        next = at;  // read on from here, so that the tag and its stretch lie whole in the window
        break;
      }
      const std::string_view bytes = window.substr(at);
      if (base + at == from && !bytes.starts_with("</")) continue;
      const std::optional<ResumePoint> point = JudgeResumePoint(bytes, stack_, options_.root);
      if (point && StretchParses(bytes, *point)) {
        GoOnAt(base + at, *point, true, !bytes.starts_with("</"));
        return !fatal_;
      }
      if (primingSpent_ > kPrimingAllowance + kPrimingPerInputByte * inputRead_) return false;
    }
    if (!more) return false;
    base += next;
    inputRead_ = std::max(inputRead_, base);
  }
}

// The root start tag could not be read: the canonical root stands in, and the part goes on at the
// first place below it.
bool ResyncPass::StandOnCanonicalRoot(const Place& place) {
  if (!options_.root) return false;
  const CanonicalRoot& root = *options_.root;
  stack_.Push(root.element, root.bindings, options_.watched);
  stack_.SeedChildren(root.children);
  rootSeen_ = rootChecked_ = strict_ = true;
  result_.rootNs = root.element.ns;
  result_.rootLocal = root.element.local;
  Write(kXmlDeclaration);
  Write(CanonicalStartTag(root, {}, {}));
  flushed_ = kept_;  // the damaged bytes before the root are not kept
  return TryResync(place.offset);
}

// The root start tag was read but cannot stay: the canonical one takes its place, with the document's
// own declarations set right.
bool ResyncPass::ReplaceRoot() {
  FlushTo(kept_);
  rootRejected_ = false;
  rootSeen_ = false;
  ++result_.localMends;
  return StartParser(CanonicalStartTag(*options_.root, rootBindings_, rootVersion_), rootTagStart_, rootTagEnd_);
}

XmlResyncResult ResyncPass::Finish(bool cut) {
  result_.cut = cut;
  if (cut) {
    FlushTo(kept_);
    CloseFrom(0);
  } else {
    FlushTo(feed_.priming + feed_.lead.size() + feed_.inputFed);
  }
  if (EnsureOutput() && !writeFailed_ && !PassesRescueCheck(out_->fd(), stack_.vocabulary())) {
    result_.state = XmlResyncResult::State::FailedCheck;
    return result_;  // the pending file is discarded, the part is as it was
  }
  result_.state = !EnsureOutput() || !out_->Commit() ? XmlResyncResult::State::NotWritten : XmlResyncResult::State::Mended;
  return result_;
}

XmlResyncResult ResyncPass::Run() {
  if (!StartParser({}, 0, 0)) return result_;
  for (;;) {
    const Stop stop = ParseOn();
    if (stop == Stop::End) {
      if (!out_) {
        result_.state = XmlResyncResult::State::WellFormed;
        return result_;
      }
      return Finish(false);
    }
    if (stop == Stop::Fault && reprime_) {
      const std::uint64_t at = *reprime_;
      FlushTo(at);
      if (std::exchange(reopenLeft_, false) && displaced_) ReopenLeft(InputAt(at).offset);
      if (StartParser({}, InputAt(at).offset, InputAt(at).offset)) continue;
      if (result_.reason.empty()) result_.reason = "nesting deeper than any drawing holds";
      break;
    }
    if (stop == Stop::Fault && reopen_) {
      const auto [at, keep] = *reopen_;
      reopen_.reset();
      FlushTo(at);
      GoOnAt(InputAt(at).offset, ResumePoint{keep, {}}, false, true);
      if (fatal_) break;
      continue;
    }
    if (result_.reason.empty())
      result_.reason = rootRejected_ ? "the root start tag names namespaces no OpenDocument part uses"
                                     : XML_ErrorString(XML_GetErrorCode(parser_.get()));
    if (stop == Stop::Fatal) {
      if (result_.reason == XML_ErrorString(XML_ERROR_ABORTED)) result_.reason = "nesting deeper than any drawing holds";
      break;
    }
    if (rootRejected_) {
      if (ReplaceRoot()) continue;
      break;
    }
    const Place place = InputAt(kept_);
    if (!rootSeen_) {
      if (StandOnCanonicalRoot(place)) continue;
      result_.state = XmlResyncResult::State::RootLost;
      return result_;
    }
    if (stack_.empty()) break;  // junk after the root's end
    FlushTo(kept_);
    const std::string_view window = ReadWindow(place.offset, kLookAhead);
    if (TryLocalMend(place, window)) continue;
    if (fatal_) break;
    if (TryResync(place.offset)) continue;
    break;
  }
  if (!rootSeen_) {
    result_.state = XmlResyncResult::State::RootLost;
    return result_;
  }
  return Finish(true);
}

}  // namespace

XmlResyncResult ResyncXmlPart(const std::wstring& path, const XmlResyncOptions& options) {
  const UniqueFd file = OpenForReading(path);
  if (!file.valid()) return {};
  XmlResyncResult result = ResyncPass(file.get(), path, options, true).Run();
  // What failed the check came after the damage: the part is cut there instead. Should even that fail
  // (a hostile part), it keeps nothing.
  if (result.state == XmlResyncResult::State::FailedCheck) result = ResyncPass(file.get(), path, options, false).Run();
  if (result.state == XmlResyncResult::State::FailedCheck) {
    result.state = XmlResyncResult::State::RootLost;
    result.reason = "the rescued part failed its own check";
  }
  return result;
}
