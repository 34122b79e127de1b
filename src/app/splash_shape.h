#pragma once
// The outline of a shaped window, taken from its picture: every maximal run of pixels in a row whose
// colour differs from the transparent colour is one rectangle one pixel high; the outline is their union.

#include <QImage>
#include <QRegion>

QRegion ShapeFromPicture(const QImage& picture, QRgb transparent);
