#include "document_files.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::wstring_view, 1> kExtensions{L".odg"};

// ASCII only: the answer must not depend on the locale the program runs in.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view ending) {
  return text.size() > ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](wchar_t a, wchar_t b) { return Lower(a) == Lower(b); });
}

}  // namespace

bool IsRepairableFileName(std::wstring_view fileName) {
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](std::wstring_view extension) { return EndsWithIgnoringCase(fileName, extension); });
}
