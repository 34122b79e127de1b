#include "app/transparent_label.h"

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(false);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  // The picture behind is light whatever the application's look, so the text stays dark.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
}

void TransparentLabel::SetText(const QString& text) {
  setText(text);
  if (QWidget* owner = parentWidget()) owner->repaint(geometry());
}
