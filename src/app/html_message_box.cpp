#include "app/html_message_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <mutex>

#include "app/shell_open.h"

namespace {

std::mutex answererLock;
MessageBoxAnswerer answerer;

MessageBoxAnswerer CurrentAnswerer() {
  std::lock_guard<std::mutex> hold(answererLock);
  return answerer;
}

// The message area's shading: light in the middle, deeper yellow at both ends.
const QString kShading = QStringLiteral(
    "QMessageBox { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(254,236,107), "
    "stop:0.5 rgb(254,243,169), stop:1 rgb(254,236,107)); }");

QString AsMarkup(QString text) {
  return text.replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// With an answerer installed the box still runs its own modal loop, exactly as for a person: the
// answerer is asked from a timer once the box is up, and its button is clicked. Whatever runs in that
// loop (sockets, timers, queued calls) runs as it would while a person reads the box.
void AnswerWhenShown(QMessageBox& box, const QString& text, const QString& caption, int style) {
  MessageBoxAnswerer answer = CurrentAnswerer();
  if (!answer) return;
  auto* poll = new QTimer(&box);
  poll->setInterval(0);
  QObject::connect(poll, &QTimer::timeout, &box, [&box, poll, answer, text, caption, style] {
    if (!box.isVisible()) return;
    poll->stop();
    const int button = answer(text, caption, style);
    QAbstractButton* press = box.button(button == kMessageResultYes ? QMessageBox::Yes : QMessageBox::No);
    if (!press || !press->isVisible()) press = box.button(QMessageBox::Ok);
    if (!press) press = box.escapeButton();
    if (press) press->click();
    else box.reject();
  });
  poll->start();
}

int ShowBox(QWidget* owner, const QString& text, const QString& caption, int style) {
  const bool question = style == kMessageQuestion;
  QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, caption, AsMarkup(text),
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  owner ? owner : QApplication::activeWindow());
  box.setObjectName(QStringLiteral("htmlMessageBox"));
  box.setTextFormat(Qt::RichText);
  box.setStyleSheet(kShading);
  if (question) box.setEscapeButton(QMessageBox::No);
  // Links open through the shell and the box stays.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, [](const QString& target) { OpenThroughShell(target); });
  }
  AnswerWhenShown(box, text, caption, style);
  if (!CurrentAnswerer()) QApplication::beep();
  const int result = box.exec();
  if (!question) return kMessageResultOk;
  return result == QMessageBox::Yes ? kMessageResultYes : kMessageResultNo;
}

// Runs `show` on the interface thread, waiting for it when called from another thread.
int OnInterfaceThread(const std::function<int()>& show) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return show();
  int result = 0;
  QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection, &result);
  return result;
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer next) {
  std::lock_guard<std::mutex> hold(answererLock);
  answerer = std::move(next);
}

int HtmlMessageBox(QWidget* owner, const QString& text, const QString& caption, int style) {
  return OnInterfaceThread([&] { return ShowBox(owner, text, caption, style); });
}

namespace {
void ShowPlainBox(const QString& text, const QString& caption, QMessageBox::Icon icon, int answererStyle) {
  OnInterfaceThread([&] {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("plainMessageBox"));
    box.setTextFormat(Qt::PlainText);
    AnswerWhenShown(box, text, caption, answererStyle);
    return box.exec();
  });
}
}  // namespace

void PlainSystemMessage(const QString& text, const QString& caption) {
  ShowPlainBox(text, caption, QMessageBox::Question, kMessageInformation);
}

void PlainWarningMessage(const QString& text, const QString& caption) {
  ShowPlainBox(text, caption, QMessageBox::Warning, kMessageExclamation);
}
