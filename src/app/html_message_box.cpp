/*
 * Shows modal message boxes, with rich text and working links or with plain text, and returns
 * which button ended the rich ones. Calls from other threads are carried to the interface thread
 * and wait there for the result. An installed answerer can press the button in a person's place;
 * it is shared between threads behind a lock, while the box runs its normal loop either way. For
 * screen readers, a factory replaces the accessible side of a message label that holds links, so
 * each link it finds becomes a child that can be pressed.
 */
#include "app/html_message_box.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <vector>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <mutex>

#include "app/shell_open.h"

namespace {

std::mutex answererLock;
MessageBoxAnswerer answerer;

// Returns a copy, so the answerer is called without the lock held and may itself call
// SetMessageBoxAnswerer without a deadlock.
MessageBoxAnswerer CurrentAnswerer() {
  std::lock_guard<std::mutex> hold(answererLock);
  return answerer;
}

// The message area's shading: light in the middle, deeper yellow at both ends.
const QString kShading = QStringLiteral(
    "QMessageBox { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(254,236,107), "
    "stop:0.5 rgb(254,243,169), stop:1 rgb(254,236,107)); }");

// The two-character break goes first, or its carriage return would be left in front of the tag.
// The text is taken as markup already, so a literal less-than sign must arrive escaped.
QString AsMarkup(QString text) {
  return text.replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// The box's text is a label whose links Qt does not show to screen readers: they read it as text. The
// label's accessible side gets one child per link, of role link, named by its words, opening its target
// on "press" as a click does.
class LinkInText : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // Keeps a plain pointer to the label's interface, which must outlive this object; TextWithLinks
  // ensures that by deleting its links in its destructor. The widget is held weakly, and isValid
  // turns false once it is gone.
  LinkInText(QAccessibleInterface* label, QLabel* widget, QString target, QString words)
      : label_(label), widget_(widget), target_(std::move(target)), words_(std::move(words)) {}
  bool isValid() const override { return !widget_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return label_->window(); }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return label_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return words_;
    if (kind == QAccessible::Description) return target_;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  // A link has no place of its own here, so the whole label's rectangle is given.
  QRect rect() const override { return label_->rect(); }
  QAccessible::Role role() const override { return QAccessible::Link; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.linked = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  // The target is copied into the queued call, so the call does not depend on this object staying
  // alive. It is posted to the label, and Qt drops it if the label is destroyed first.
  void doAction(const QString& action) override {
    if (action != pressAction() || !widget_) return;
    // Queued, so the screen reader's call returns at once.
    QMetaObject::invokeMethod(widget_, [target = target_] { OpenThroughShell(target); }, Qt::QueuedConnection);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QAccessibleInterface* label_;
  QPointer<QLabel> widget_;
  QString target_;
  QString words_;
};

class TextWithLinks : public QAccessibleWidget {
 public:
  explicit TextWithLinks(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {
    // Group 1 is the target and group 2 the words. The words match lazily, so two links in a row
    // stay two matches, and they may span lines. Only anchors whose href comes first are found.
    // The text is read once, here: a later change of the label does not change the links.
    static const QRegularExpression anchor(QStringLiteral("<a\\s+href\\s*=\\s*['\"]([^'\"]*)['\"][^>]*>(.*?)</a>"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (auto match = anchor.globalMatch(label->text()); match.hasNext();) {
      const QRegularExpressionMatch found = match.next();
      // Both parts pass through the HTML reader, so an escaped ampersand in a target becomes a
      // plain one and tags inside the words vanish.
      auto* link = new LinkInText(this, label, QTextDocumentFragment::fromHtml(found.captured(1)).toPlainText(),
                                  QTextDocumentFragment::fromHtml(found.captured(2)).toPlainText());
      // Registering hands the link to Qt's accessibility cache, which owns it from then on. Only
      // the id is kept, and the destructor deletes through that id instead of deleting the
      // pointer.
      links_.push_back(QAccessible::registerAccessibleInterface(link));
    }
  }
  ~TextWithLinks() override {
    for (QAccessible::Id id : links_) QAccessible::deleteAccessibleInterface(id);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return QTextDocumentFragment::fromHtml(static_cast<QLabel*>(widget())->text()).toPlainText();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return static_cast<int>(links_.size()); }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < childCount() ? QAccessible::accessibleInterface(links_[static_cast<std::size_t>(index)]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

 private:
  std::vector<QAccessible::Id> links_;
};

// Returning null lets Qt go on to its other factories, so ordinary labels keep their usual
// interface. The object name is the one QMessageBox gives its text label.
QAccessibleInterface* MessageTextAccessibleFactory(const QString& className, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (className != QLatin1String("QLabel") || !label || label->objectName() != QLatin1String("qt_msgbox_label") ||
      !label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive)) {
    return nullptr;
  }
  return new TextWithLinks(label);
}

void InstallMessageTextAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MessageTextAccessibleFactory);
    return true;
  }();
  (void)installed;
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
    // Stopped before the answerer is asked: if that call ran an event loop of its own, the
    // zero-interval timer would fire again and ask twice.
    poll->stop();
    const int button = answer(text, caption, style);
    // Any answer but yes selects No. A box with just OK has neither button, so the lookup gives
    // null and OK is pressed; the escape button and then reject are the last resorts, so the loop
    // ends in each case.
    QAbstractButton* press = box.button(button == kMessageResultYes ? QMessageBox::Yes : QMessageBox::No);
    if (!press || !press->isVisible()) press = box.button(QMessageBox::Ok);
    if (!press) press = box.escapeButton();
    if (press) press->click();
    else box.reject();
  });
  poll->start();
}

int ShowBox(QWidget* owner, const QString& text, const QString& caption, int style) {
  // Comes before the box is built, because Qt keeps the first accessible interface made for a
  // label and would not ask a factory installed later.
  InstallMessageTextAccessibility();
  const bool question = style == kMessageQuestion;
  QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, caption, AsMarkup(text),
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  owner ? owner : QApplication::activeWindow());
  box.setObjectName(QStringLiteral("htmlMessageBox"));
  box.setTextFormat(Qt::RichText);
  box.setStyleSheet(kShading);
  // Escape and the close box then count as No.
  if (question) box.setEscapeButton(QMessageBox::No);
  // Links open through the shell and the box stays.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    // With this on, Qt would open links itself and not emit linkActivated, which the connection
    // below relies on.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, [](const QString& target) { OpenThroughShell(target); });
  }
  // Must come before exec, which does not return until the box is closed.
  AnswerWhenShown(box, text, caption, style);
  if (!CurrentAnswerer()) QApplication::beep();
  const int result = box.exec();
  if (!question) return kMessageResultOk;
  return result == QMessageBox::Yes ? kMessageResultYes : kMessageResultNo;
}

// Runs `show` on the interface thread, waiting for it when called from another thread.
int OnInterfaceThread(const std::function<int()>& show) {
  QCoreApplication* app = QCoreApplication::instance();
  // On the interface thread itself a blocking queued call would wait for itself forever, so the
  // box is shown directly.
  if (!app || QThread::currentThread() == app->thread()) return show();
  int result = 0;
  // The caller is held until the box closes, which keeps the captured references and the result's
  // address valid. The interface thread must not be waiting for this caller meanwhile, or both
  // would stand still.
  QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection, &result);
  return result;
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer next) {
  std::lock_guard<std::mutex> hold(answererLock);
  // An empty function brings back boxes answered by a person.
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
    // Without this QMessageBox would guess the format, and text that looks like markup would be
    // rendered instead of shown as written.
    box.setTextFormat(Qt::PlainText);
    AnswerWhenShown(box, text, caption, answererStyle);
    return box.exec();
  });
}
}  // namespace

void PlainSystemMessage(const QString& text, const QString& caption) {
  // The icon and the style told to the answerer are separate: this box shows a question mark but
  // reports itself as information, with OK as its one button.
  ShowPlainBox(text, caption, QMessageBox::Question, kMessageInformation);
}

void PlainWarningMessage(const QString& text, const QString& caption) {
  ShowPlainBox(text, caption, QMessageBox::Warning, kMessageExclamation);
}
