/*
 * Turns picture data into an in-memory QImage by two independent routes, one for raster files and
 * one for SVG bytes; both report failure as a null image.
 */
#include "workbench/picture_decoder.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include "workbench/wide_qstring.h"

QImage DecodeRasterPicture(const QString& path) {
  QFile file;
  if (!OpenFileOnDisk(path, file)) return {};
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

QImage RenderSvgPicture(const QByteArray& svg, QSize size) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  // A damaged metafile may claim any size; the picture is stretched to the pane anyway.
  if (size.isEmpty()) size = renderer.defaultSize().boundedTo(QSize(2048, 2048)).expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with uninitialised pixels, so the fill has to come before the drawing.
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}
