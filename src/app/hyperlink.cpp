/*
 * Turns a label into a link whose look is derived from a few fields: events and setters change the
 * hover, underline or colour state, and Restyle turns that state into a font and a palette. Mouse
 * release, Enter, Space and the accessible press action all end in Open, which hands the target to
 * opener_; the result code comes back through Opened, possibly much later. Until Attach has built
 * the two fonts, the setters only store their values.
 */
#include "app/hyperlink.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QFontMetrics>
#include <QMouseEvent>

#include "app/html_message_box.h"
#include "app/link_error_text.h"
#include "app/shell_open.h"

namespace {
// A link for assistive technology: role link, the words as its name, the target as its description,
// and "press" opening it.
class HyperLinkAccessible : public QAccessibleWidget {
 public:
  explicit HyperLinkAccessible(HyperLink* link) : QAccessibleWidget(link, QAccessible::Link) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return Link()->text();
    if (kind == QAccessible::Description) return Link()->URL();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      // Queued: the screen reader's call returns at once, whatever opening the target then shows.
      QMetaObject::invokeMethod(Link(), [link = Link()] { link->Open(); }, Qt::QueuedConnection);
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  HyperLink* Link() const { return static_cast<HyperLink*>(widget()); }
};

// A null answer leaves the object to Qt's other factories. The class name is checked before the
// cast, since Qt offers objects of other classes here too.
QAccessibleInterface* HyperLinkAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("HyperLink") && object && object->isWidgetType()) {
    return new HyperLinkAccessible(static_cast<HyperLink*>(object));
  }
  return nullptr;
}

void InstallHyperLinkAccessibility() {
  // The static local runs its initialiser once, so the first link registers the factory and later
  // ones add no duplicates.
  static const bool installed = [] {
    QAccessible::installFactory(HyperLinkAccessibleFactory);
    return true;
  }();
  (void)installed;
}
}  // namespace

HyperLink::HyperLink(QWidget* parent)
    : QLabel(parent), opener_([this](const QString& target, std::function<void(int)> done) {
        OpenThroughShellThen(target, this, std::move(done));
      }) {
  InstallHyperLinkAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAutoFillBackground(false);
}

void HyperLink::Attach() {
  // The target borrows the text before the text borrows the target, so either one alone fills
  // both. The fonts must exist before FitToText, which measures with underlinedFont_.
  if (target_.isEmpty()) target_ = text();
  if (text().isEmpty()) setText(target_);
  plainFont_ = font();
  plainFont_.setUnderline(false);
  underlinedFont_ = plainFont_;
  underlinedFont_.setUnderline(true);
  attached_ = true;
  FitToText();
  // Any hand will do: the pointing hand is the one people know from web pages.
  setCursor(Qt::PointingHandCursor);
  setToolTip(target_);
  Restyle();
}

void HyperLink::SetOpener(Opener opener) {
  // Wraps an immediate opener in the deferred form: done runs inside the call, so Opened has
  // finished by the time Open returns.
  opener_ = [opener = std::move(opener)](const QString& target, std::function<void(int)> done) { done(opener(target)); };
}

void HyperLink::SetURL(const QString& target) {
  target_ = target;
  if (!attached_) return;
  FitToText();
  setToolTip(target_);
}

void HyperLink::SetUnderline(int mode) {
  if (mode == underline_) return;
  underline_ = mode;
  if (attached_) Restyle();
}

void HyperLink::SetColours(const LinkColours& colours) {
  colours_ = colours;
  if (attached_) Restyle();
}

void HyperLink::enterEvent(QEnterEvent* event) {
  SetHovered(true);
  QLabel::enterEvent(event);
}

void HyperLink::leaveEvent(QEvent* event) {
  SetHovered(false);
  QLabel::leaveEvent(event);
}

void HyperLink::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label does not open the target, so a press can be cancelled by dragging
  // away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
}

void HyperLink::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Open();
      event->accept();
      return;
    default:
      QLabel::keyPressEvent(event);
  }
}

// The focused link is underlined, as a hovered one is, and framed, so the keyboard's place shows.
void HyperLink::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void HyperLink::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}

void HyperLink::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::WindowText));
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  // A one-pixel outline reaches one pixel past the rectangle's width and height; for a label 100
  // wide, the right edge would fall on column 100, while the last visible one is 99.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void HyperLink::Open() {
  // Hover is dropped before opening, so the link does not stay red; it returns with the next enter
  // event.
  SetHovered(false);
  opener_(target_, [this](int result) { Opened(result); });
}

void HyperLink::Opened(int result) {
  // The latest result decides: 33 marks the link visited, while 2 clears even an earlier visit.
  // The colour is updated before the box appears.
  visited_ = result > 32;
  Restyle();
  if (visited_) return;
  QApplication::beep();
  PlainWarningMessage(LinkErrorText(result), QStringLiteral("Odrevo"));
}

void HyperLink::SetHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  if (attached_) Restyle();
}

void HyperLink::FitToText() {
  if (!adjustToFit_) return;
  // Measured underlined, the wider of the two fonts, so the hovered text never gets clipped.
  const QSize textSize = QFontMetrics(underlinedFont_).size(0, text());
  // The alignment picks the edge that stays: a left-aligned link at x 10, 200 wide with text 80
  // wide, stays at 10 and becomes 80 wide.
  setGeometry(FitRectToText(geometry(), textSize, alignment()));
}

void HyperLink::Restyle() {
  setFont(LinkUnderlined(underline_, hovered_) ? underlinedFont_ : plainFont_);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, LinkTextColour(colours_, hovered_, visited_));
  setPalette(colours);
  update();
}
