#include "workbench/picture_box.h"

#include <QFileInfo>
#include <QPainter>

#include "workbench/picture_decoder.h"

QString PreviewMessageText(int message) {
  switch (message) {
    case 0: return QStringLiteral("No .odg file(s) is available\n in the list");
    case 1: return QStringLiteral("Select .odg file(s)\n to repair");
    case 2: return QStringLiteral("Please wait while .odg file(s)\n are repairing....");
    case 3: return QStringLiteral("Select .odg file(s)\n to see preview");
    case 4: return QStringLiteral("No image is present \n in the selected .odg file(s)");
    case 5: return QStringLiteral("Selected .odg file(s)\n is not repaired....");
    default: return {};
  }
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::ShowPreview(const QString& path, int message) {
  message_ = message;
  picture_ = QImage();
  decodeFailed_ = false;
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    picture_ = DecodePicture(path, size());
    decodeFailed_ = picture_.isNull();
  }
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
    return;
  }
  if (decodeFailed_ || message_ == 6) return;
  painter.setPen(Qt::black);
  const int lineHeight = painter.fontMetrics().lineSpacing();
  int top = 20;
  for (const QString& line : PreviewMessageText(message_).split(QLatin1Char('\n'))) {
    painter.drawText(QRect(10, top, width() - 10, lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    top += lineHeight;
  }
}
