#pragma once
// A one-line edit field that shows a grey hint, the prompt, until the user starts to work with it.
// While the prompt shows, the field's text is empty for every reader (text(), displayText(), Text()):
// the hint is drawn as the field's placeholder, never stored as its text. The first key or mouse press
// ends the prompt state for good; emptying the field later leaves it empty, without the hint.

#include <QColor>
#include <QLineEdit>

class PromptEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit PromptEdit(QWidget* parent = nullptr);

  bool PromptShowing() const { return promptShowing_; }
  void SetPromptText(const QString& prompt);
  QString PromptText() const { return prompt_; }
  void SetPromptColor(const QColor& colour);

  // Setting the text follows the prompt rules: a null text is ignored; an empty text is ignored while
  // the prompt shows; a text other than the prompt ends the prompt state.
  void SetText(const QString& text);
  QString Text() const { return text(); }
  // Where the caret is drawn while the prompt shows and the field has the focus: after the prompt's last
  // character, as if the prompt were typed text (the field's own caret would sit before its "<").
  QRect PromptCaretRect() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void EndPrompt();
  void ApplyPrompt();

  bool promptShowing_ = true;
  QString prompt_ = QStringLiteral("<Enter text here>");
  QColor promptColour_{119, 121, 118};
};
