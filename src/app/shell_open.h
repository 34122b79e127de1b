#pragma once
// Opening a file, folder or web address the way the desktop does.

#include <QString>
#include <functional>

class QObject;

// The outcome of an opening, numbered the way the link error texts are: above 32 is success.
inline constexpr int kShellOpened = 42;
inline constexpr int kShellOutOfResources = 0;   // xdg-open is there but could not be started
inline constexpr int kShellFileNotFound = 2;     // nothing to open: the target is empty
inline constexpr int kShellNoAssociation = 31;   // the desktop cannot open it and there is no xdg-open

// Opens `target` (a web or mail address, or a local path) with the desktop's default handler; when that
// fails, starts xdg-open with the target as its only argument (never through a shell). Returns one of
// the codes above. A handler that starts and then fails on its own is not seen here.
int OpenThroughShellResult(const QString& target);

// The same, as a yes or no: true when the desktop or xdg-open took the target.
bool OpenThroughShell(const QString& target);

// Opens `target` and hands the outcome, a code as above, to `done` on the interface thread once it is
// known, without waiting for it: where xdg-open is there, the code follows its exit status (0 opened,
// 2 the file was not found, 3 no program for it; its other failures keep their number), so a handler
// that starts and then fails is reported; without xdg-open the desktop's own answer counts. `done` is
// not called once `context` is gone; the opener itself runs on, whatever happens to `context`.
void OpenThroughShellThen(const QString& target, QObject* context, std::function<void(int result)> done);

// The code for an exit status of xdg-open.
int ResultOfOpenerStatus(int status);
