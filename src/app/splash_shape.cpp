/*
 * Builds a window outline row by row, alternately skipping transparent pixels and collecting the
 * run that follows.
 */
#include "app/splash_shape.h"

QRegion ShapeFromPicture(const QImage& picture, QRgb transparent) {
  const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
  // Alpha is forced to 255 on both sides, so only red, green and blue count.
  const QRgb key = transparent | 0xFF000000u;
  QRegion shape;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    int x = 0;
    while (x < pixels.width()) {
      while (x < pixels.width() && (row[x] | 0xFF000000u) == key) ++x;
      const int start = x;
      while (x < pixels.width() && (row[x] | 0xFF000000u) != key) ++x;
      if (x > start) shape += QRect(start, y, x - start, 1);
    }
  }
  return shape;
}
