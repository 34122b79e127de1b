#pragma once
// The one function for every message to the user. The text is simple HTML: plain text, <br> and
// <a href='...'>; a click on a link opens its target through the shell and leaves the box open.
// Callers escape any outside text they put into it. Callable from any thread: a worker's call is
// carried out on the interface thread while the worker waits.

#include <QString>
#include <functional>

class QWidget;

inline constexpr int kMessageInformation = 64;  // information icon, OK
inline constexpr int kMessageQuestion = 36;     // question icon, Yes and No
inline constexpr int kMessageExclamation = 48;  // exclamation icon, OK (plain boxes only)
inline constexpr int kMessageResultOk = 1;
inline constexpr int kMessageResultYes = 6;
inline constexpr int kMessageResultNo = 7;

// Shows the box modally and returns the button that closed it: 1 for OK, 6 for Yes, 7 for No (also
// when a question is closed any other way).
int HtmlMessageBox(QWidget* owner, const QString& text, const QString& caption, int style);

// An answerer that takes the place of the user: the box is shown and runs its own modal loop as for a
// person; once it is up, the answerer sees its text, caption and style on the interface thread (from
// within that loop) and returns the button, which is then clicked. Tests and unattended runs install one; null removes it.
using MessageBoxAnswerer = std::function<int(const QString& text, const QString& caption, int style)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The plain system box of start-up (question icon, a single OK button); answered the same way.
void PlainSystemMessage(const QString& text, const QString& caption);

// A plain system box with the exclamation icon and a single OK button, for the failures that are not
// the window's own messages; the answerer sees style 48.
void PlainWarningMessage(const QString& text, const QString& caption);
