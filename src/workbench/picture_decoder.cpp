#include "workbench/picture_decoder.h"

#include <QImageReader>

QImage DecodePicture(const QString& path, QSize) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  return reader.read();
}
