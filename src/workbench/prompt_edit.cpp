#include "workbench/prompt_edit.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

PromptEdit::PromptEdit(QWidget* parent) : QLineEdit(parent) {
  // Text put in by any path (setText, paste, input methods) ends the prompt state just as typing does.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) EndPrompt();
  });
  ApplyPrompt();
}

void PromptEdit::SetPromptText(const QString& prompt) {
  prompt_ = prompt;
  if (prompt.isEmpty()) EndPrompt();
  ApplyPrompt();
}

void PromptEdit::SetPromptColor(const QColor& colour) {
  promptColour_ = colour;
  ApplyPrompt();
}

void PromptEdit::SetText(const QString& text) {
  if (text.isNull()) return;
  if (promptShowing_) {
    // The prompt is already what the field shows, so neither an empty text nor the prompt changes it.
    if (text.isEmpty() || text == prompt_) return;
    EndPrompt();
  }
  setText(text);
}

void PromptEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (promptShowing_) deselect();
}

void PromptEdit::keyPressEvent(QKeyEvent* event) {
  EndPrompt();
  QLineEdit::keyPressEvent(event);
}

void PromptEdit::mousePressEvent(QMouseEvent* event) {
  EndPrompt();
  QLineEdit::mousePressEvent(event);
}

void PromptEdit::EndPrompt() {
  if (!promptShowing_) return;
  promptShowing_ = false;
  ApplyPrompt();
}

void PromptEdit::ApplyPrompt() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::PlaceholderText, promptColour_);
  // The field's own caret is drawn in the text colour at the start of the empty text, before the
  // prompt: while the prompt shows, it is drawn clear and paintEvent draws one after the prompt.
  palette.setColor(QPalette::Text, promptShowing_ ? QColor(Qt::transparent) : QApplication::palette(this).color(QPalette::Text));
  setPalette(palette);
  setPlaceholderText(promptShowing_ ? prompt_ : QString());
  update();
}

QRect PromptEdit::PromptCaretRect() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect field = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
  // QLineEdit keeps a margin of 2 pixels between the contents rectangle and the text.
  const int x = field.left() + 2 + fontMetrics().horizontalAdvance(prompt_);
  const int height = fontMetrics().height();
  return QRect(qMin(x, field.right()), field.top() + (field.height() - height + 1) / 2, 1, height);
}

void PromptEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!promptShowing_ || !hasFocus() || prompt_.isEmpty()) return;
  QPainter painter(this);
  painter.fillRect(PromptCaretRect(), QApplication::palette(this).color(QPalette::Text));
}
