#pragma once
// Decoding of the preview's pictures into memory: raster formats through Qt's image readers, the SVG of
// a converted EMF through QtSvg. Nothing keeps a file open after it returns.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The picture at `path` (PNG, JPEG, GIF, BMP and whatever else Qt reads, judged by content), or a null
// image when it cannot be decoded.
QImage DecodeRasterPicture(const QString& path);

// `svg` drawn on white at `size`, or at its own size (at most 2048 pixels a side) when `size` is empty;
// a null image when the SVG is not valid.
QImage RenderSvgPicture(const QByteArray& svg, QSize size);
