#pragma once
// Decodes one picture file for the preview. PNG, JPEG, GIF and BMP go through Qt's image readers; an
// EMF is turned into SVG by a separate converter process with a time limit, so a hostile picture can at
// worst leave the preview plain.

#include <QImage>
#include <QSize>
#include <QString>

// The decoded picture, or a null image when the file cannot be decoded. `size` is the pane's size, at
// which vector pictures are rendered.
QImage DecodePicture(const QString& path, QSize size);
