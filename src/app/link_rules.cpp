#include "app/link_rules.h"

#include <utility>

QColor LinkTextColour(const LinkColours& colours, bool hovered, bool visited) {
  if (hovered) return colours.hover;
  return visited ? colours.visited : colours.link;
}

bool LinkUnderlined(int mode, bool hovered) {
  if (mode == kUnderlineAlways) return true;
  if (mode == kUnderlineNever) return false;
  return hovered;
}

namespace {
// Start and length of one side of the rectangle after fitting: `centred` shares the change between
// both ends (the odd pixel goes to the far end), `keepEnd` holds the far end, else the near end stays.
std::pair<int, int> FitSpan(int start, int length, int wanted, bool centred, bool keepEnd) {
  if (centred) return {start + (length - wanted) / 2, wanted};
  if (keepEnd) return {start + length - wanted, wanted};
  return {start, wanted};
}
}  // namespace

QRect FitRectToText(const QRect& window, const QSize& text, Qt::Alignment alignment) {
  const auto [left, width] = FitSpan(window.left(), window.width(), text.width(), alignment & Qt::AlignHCenter,
                                     alignment & Qt::AlignRight);
  const auto [top, height] =
      FitSpan(window.top(), window.height(), text.height(), alignment & Qt::AlignVCenter, false);
  return QRect(left, top, width, height);
}
