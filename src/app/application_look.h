#pragma once
// The application looks, by their stored numbers 210..218: each a Qt style and a palette in the colours
// of the scheme it stands for. 215, the default, is a blue Office-like look.

#include <QPalette>
#include <QString>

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
