#pragma once
// Mends of the faults a writing program makes inside an intact archive, the ones users otherwise mend
// by hand in a text editor: an attribute given twice in one start tag (the first is kept), a character
// XML does not allow (dropped), a bare '&' in text or in an attribute value and a '<' inside an
// attribute value (escaped). Each works on one token, so nothing of the element or after it is lost.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct LocalMend {
  std::size_t consumed = 0;  // bytes of the damaged token the replacement stands for
  std::string replacement;
};

// Mends the token at the start of `bytes`: a start tag (from '<' to its '>') or a run of text (up to
// the next '<'). Nothing when the token is some other markup, does not end inside `bytes`, has a
// structure these mends cannot restore (a lost quote, a broken name), or holds none of these faults.
std::optional<LocalMend> MendLocally(std::string_view bytes);

// Mends a start tag at the start of `bytes` that uses a prefix nothing declares (`declared` says what
// the open elements declare; the tag's own declarations count too): an attribute under such a prefix
// is dropped, the element's own prefix is bound to `placeholderNs`, so that its end tag still matches
// and the caller can tell the element apart. Nothing when the tag uses no such prefix.
std::optional<LocalMend> MendUndeclaredPrefixes(std::string_view bytes,
                                                const std::function<bool(std::string_view)>& declared,
                                                std::string_view placeholderNs);

// The length of the UTF-8 sequence at the start of `bytes` when it encodes a character XML allows;
// 0 when it does not (a control character, a surrogate, U+FFFE, a broken or overlong sequence).
std::size_t AllowedCharacterLength(std::string_view bytes);
