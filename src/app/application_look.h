#pragma once
// The application looks, by their stored numbers 210..218: each a Qt style and a palette in the colours
// of the scheme it stands for. 215, the default, is a blue Office-like look.

#include <QPalette>
#include <QString>
#include <vector>

inline constexpr int kDefaultLook = 215;

struct ApplicationLook {
  int value = kDefaultLook;
  QString styleName;  // empty: the platform's own style
  bool customPalette = false;
  QPalette palette;
};

// The look a stored value stands for; an unknown value gives the Office-like look in its blue scheme.
ApplicationLook LookFor(int value);

// Installs the look on the running application.
void InstallLook(const ApplicationLook& look);

// The contrast ratio of two colours as WCAG 2 defines it: (L1 + 0.05) / (L2 + 0.05) of their relative
// luminances, the lighter over the darker; 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Every pair of a text colour and a background it is drawn on in a look (menu bar text is the button
// text on the window colour), as "text on background" names with their colours.
struct TextOnBackground {
  const char* name;
  QPalette::ColorRole text;
  QPalette::ColorRole background;
};
const std::vector<TextOnBackground>& TextPairs();

// The contrast text needs: 4.5:1.
inline constexpr double kTextContrast = 4.5;
