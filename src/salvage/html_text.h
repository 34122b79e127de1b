#pragma once
// Text from outside (system messages, file names) placed into a message that allows HTML mark-up.

#include <string>
#include <string_view>

// `text` with &, <, >, " and ' written as entities, so it shows as itself.
std::wstring EscapeHtml(std::wstring_view text);
