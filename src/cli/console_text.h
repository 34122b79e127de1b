#pragma once
// Turns the program's message texts (simple HTML mark-up) into plain console text.

#include <string>
#include <string_view>

// Tags removed (a line break tag becomes a new line) and entities written as their characters.
std::wstring PlainText(std::wstring_view html);

// Writes "odrevo-cli: " and `text` (control characters escaped) as one line on stderr.
void Complain(const std::wstring& text);
