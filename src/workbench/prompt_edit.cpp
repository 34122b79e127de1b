#include "workbench/prompt_edit.h"

#include <QPalette>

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
  setPalette(palette);
  setPlaceholderText(promptShowing_ ? prompt_ : QString());
}
