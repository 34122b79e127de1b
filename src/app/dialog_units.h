#pragma once
// Dialog units to pixels for the About box, whose layout and background picture were drawn for the
// 8-point dialog face at 96 dots per inch: a horizontal unit is a quarter of the face's average
// character width (6 pixels), a vertical unit an eighth of its height (13 pixels). The numbers are
// fixed so the controls land on the same spots of the picture whatever fonts the machine has.

#include <QRect>

inline constexpr int kDialogBaseWidth = 6;
inline constexpr int kDialogBaseHeight = 13;

// Each edge of `units` converted on its own and rounded to the nearest pixel (halves away from zero),
// so neighbouring controls keep meeting where they met in dialog units.
QRect DialogUnitsToPixels(const QRect& units);
