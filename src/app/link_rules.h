#pragma once
// The looks of a link as plain rules, so they can be checked without a mouse: its colour, whether it is
// underlined, and the rectangle it takes when it fits itself to its text.

#include <QColor>
#include <QRect>
#include <QSize>

struct LinkColours {
  QColor link{0, 0, 238};      // before the first successful click
  QColor visited{85, 26, 139};  // after a successful click
  QColor hover{255, 0, 0};     // while the mouse is over the link
};

// Underline modes.
inline constexpr int kUnderlineWhileHovered = -1;
inline constexpr int kUnderlineNever = 0;
inline constexpr int kUnderlineAlways = 1;

// Hover wins over visited, visited over the plain link colour.
QColor LinkTextColour(const LinkColours& colours, bool hovered, bool visited);

// Mode 1 always, mode 0 never, mode -1 (or any other) only while hovered.
bool LinkUnderlined(int mode, bool hovered);

// The rectangle `window` takes when its text measures `text`: a centred label shrinks or grows equally
// on both sides, a right-aligned one keeps its right edge, any other its left edge; a vertically centred
// one keeps its middle, any other its top.
QRect FitRectToText(const QRect& window, const QSize& text, Qt::Alignment alignment);
