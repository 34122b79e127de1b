#pragma once
// Helpers for the window's tests: a private environment per test program, message boxes answered by
// the test, and damaged copies of the real drawings.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <vector>

#include "app/html_message_box.h"

// Points TMPDIR, XDG_RUNTIME_DIR and XDG_CONFIG_HOME into a fresh folder for as long as it lives, so
// the working folder, the instance lock and the settings are the test's own.
class WindowTestEnvironment {
 public:
  WindowTestEnvironment();
  ~WindowTestEnvironment();
  QString Path(const QString& name = QString()) const;
  QString WorkingFolder() const;

 private:
  QTemporaryDir dir_;
};

struct AnsweredMessage {
  QString text;
  QString caption;
  int style;
};

// Answers every message box in place of the user and keeps what each one said. Each box still runs its
// own modal loop, as for a person; it is answered from a timer once it is up (so the hook below runs
// inside that loop). Answers queued with Answer() are used first, then the default.
class MessageAnswerer {
 public:
  explicit MessageAnswerer(int defaultAnswer = kMessageResultYes);
  ~MessageAnswerer();
  void Answer(int button) { queued_.push_back(button); }
  // Runs at each box, on the interface thread, before the answer is returned.
  void OnMessage(std::function<void(const AnsweredMessage&)> hook) { hook_ = std::move(hook); }
  const std::vector<AnsweredMessage>& Messages() const { return messages_; }
  QStringList Texts() const;

 private:
  int default_;
  std::deque<int> queued_;
  std::vector<AnsweredMessage> messages_;
  std::function<void(const AnsweredMessage&)> hook_;
};

// A copy of tests/data/<name> in `folder` under `copyName`, with the last `cutPercent` percent of its
// bytes cut off (the central directory and the entries at the end are gone).
QString DamagedCopy(const QString& name, const QString& folder, const QString& copyName, int cutPercent = 10);

// Polls `condition`, serving events, until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

#include <QApplication>
#include <QTimer>

// Runs `act` on the next modal dialog of type `Dialog` once it is up (the caller then runs the code that
// opens it, which waits in the dialog's own event loop).
template <typename Dialog>
void OnNextModal(std::function<void(Dialog*)> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    act(dialog);
  });
  poll->start(10);
}

// Answers the next file dialog the program opens: chooses `paths` (all in one folder) and accepts, or
// cancels when `paths` is empty. Runs from the event loop while the dialog is modal.
void AnswerNextFileDialog(const QStringList& paths);

#include "workbench/workbench_host.h"

// A stand-in for the main frame around a workbench under test: messages go through the real message
// box (so a MessageAnswerer answers them), the status text and close requests are kept.
class TestHost : public WorkbenchHost {
 public:
  MainFrameSurface frame;
  QString statusText;
  int closeRequests = 0;
  MainFrameSurface& Frame() override { return frame; }
  void ShowStatusText(const QString& text) override { statusText = text; }
  int ShowMessage(QWidget* owner, const QString& text, int style) override {
    return HtmlMessageBox(owner, text, QStringLiteral("Odrevo"), style);
  }
  void RequestClose() override { ++closeRequests; }
  void AvailabilityChanged() override {}
};

// Writes a small valid PNG (or, with `valid` false, bytes no decoder takes) at `path`, making folders.
void WritePicture(const QString& path, bool valid = true);
