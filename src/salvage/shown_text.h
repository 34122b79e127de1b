#pragma once
// Text from outside (entry names from a damaged file, file names) shown on a terminal or in the log
// pane. A control character in it could recolour or clear a terminal, move the cursor or start a line
// that looks like the program's own, so every one is shown as a visible escape instead.

#include <string>
#include <string_view>

// `text` with each control character (U+0000..U+001F, U+007F, U+0080..U+009F) written as "\x" and two
// lower-case hex digits, "\x1b" for ESC. A byte of a file name that is not UTF-8 (U+DC80..U+DCFF, see
// archive/wide_text.h) in the C1 range is written the same way, since it reaches the terminal as that
// very byte. Everything else, the backslash included, stays as it is.
std::wstring EscapeControlCharacters(std::wstring_view text);

// A log line as the console and the log pane show it: EscapeControlCharacters on everything but the
// "\r\n" pairs that end the line (the closing line ends in two).
std::wstring ShownLogLine(std::wstring_view line);
