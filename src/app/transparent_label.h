#pragma once
// A label for text over a picture: it paints only its text, in its own font, left- and top-aligned,
// line breaks kept and never wrapped, so the picture of the window behind it shows around the letters.
// Setting new text repaints what lies under the label at once, so no trace of the old text remains.

#include <QLabel>

class TransparentLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TransparentLabel(QWidget* parent = nullptr);

  void SetText(const QString& text);
};
