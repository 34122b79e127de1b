#pragma once
// Opening a file, folder or web address the way the desktop does.

#include <QString>

// Opens `target` (a web or mail address, or a local path) with the desktop's default handler; when that
// fails, starts xdg-open with the target as its only argument (never through a shell). False when
// neither could be started.
bool OpenThroughShell(const QString& target);
