#pragma once
// What a link says when its target could not be opened, by the shell's result code: the fixed
// opening line, a blank line, then the reason.

#include <QString>

QString LinkErrorText(int resultCode);
