/*
 * Converts rectangles edge by edge in integer arithmetic, taking width and height as differences
 * of the rounded edges.
 */
#include "app/dialog_units.h"

#include <cstdlib>

namespace {
int Scaled(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}
}  // namespace

QRect DialogUnitsToPixels(const QRect& units) {
  const int left = Scaled(units.left(), kDialogBaseWidth, 4);
  const int top = Scaled(units.top(), kDialogBaseHeight, 8);
  // Not units.right(): QRect defines that as left + width - 1, which would put the edge a unit
  // short.
  const int right = Scaled(units.left() + units.width(), kDialogBaseWidth, 4);
  const int bottom = Scaled(units.top() + units.height(), kDialogBaseHeight, 8);
  return QRect(left, top, right - left, bottom - top);
}
