/*
 * Turns a stored look number into a style name and palette, and installs the result on the
 * application. LookFor fills the palette from a small colour scheme and then corrects its text
 * colours against the pairs in TextPairs, so a new text and background pair belongs in that table
 * to be checked. InstallLook applies what LookFor returned and computes no colours itself.
 */
#include "app/application_look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB encoding of one 0..255 channel. Channels up to 10 take the straight segment (10
// / 255 = 0.0392); 11 gives 0.0431 and takes the power curve.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) + 0.0722 * Linear(colour.blue());
}

// Each text colour that falls short on one of its backgrounds becomes black or white, whichever reads
// better on all of them.
void EnsureTextContrast(QPalette& palette) {
  // A text role is judged by its lowest ratio over all its backgrounds, as one colour must serve
  // them all. In kBlack, white on the highlight (255, 171, 63) has a ratio of about 1.9 and black
  // about 11, so the highlighted text turns black.
  for (const TextOnBackground& pair : TextPairs()) {
    // Disabled is left out, so its grey text stays as PaletteOf set it.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const auto worst = [&](const QColor& text) {
        double lowest = 21;
        for (const TextOnBackground& other : TextPairs()) {
          if (other.text == pair.text) lowest = std::min(lowest, ContrastRatio(text, palette.color(group, other.background)));
        }
        return lowest;
      };
      if (worst(palette.color(group, pair.text)) >= kTextContrast) continue;
      const QColor black(Qt::black), white(Qt::white);
      palette.setColor(group, pair.text, worst(black) >= worst(white) ? black : white);
    }
  }
}

// The tables below fill this by position, so reordering the fields would silently swap their
// colours.
struct Scheme {
  QColor window, button, base, highlight, text;
};

QPalette PaletteOf(const Scheme& scheme) {
  QPalette palette(scheme.button, scheme.window);
  palette.setColor(QPalette::Base, scheme.base);
  palette.setColor(QPalette::AlternateBase, scheme.window.lighter(104));
  palette.setColor(QPalette::Highlight, scheme.highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::WindowText, scheme.text);
  palette.setColor(QPalette::ButtonText, scheme.text);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  // Must follow the settings above: setColor without a group writes all three groups and would
  // overwrite this grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Disabled, role, QColor(141, 141, 141));
  }
  return palette;
}

const Scheme kOfficeXp{{238, 237, 229}, {240, 239, 233}, {255, 255, 255}, {49, 106, 197}, {0, 0, 0}};
const Scheme kOffice2003{{221, 236, 254}, {214, 231, 252}, {255, 255, 255}, {0, 84, 227}, {0, 0, 0}};
const Scheme kStudio2005{{236, 233, 216}, {245, 244, 234}, {255, 255, 255}, {51, 94, 168}, {0, 0, 0}};
const Scheme kBlue{{214, 228, 245}, {221, 234, 249}, {255, 255, 255}, {51, 122, 204}, {21, 66, 139}};
// The black scheme's buttons are dark as its frame is: the menu bar's text, drawn in the button text's
// colour on the frame, then reads as well as the buttons' own (light text on a light button could not).
const Scheme kBlack{{83, 83, 83}, {64, 64, 64}, {255, 255, 255}, {255, 171, 63}, {255, 255, 255}};
const Scheme kSilver{{208, 212, 221}, {226, 229, 235}, {255, 255, 255}, {117, 132, 161}, {0, 0, 0}};
const Scheme kAqua{{196, 217, 227}, {213, 228, 236}, {255, 255, 255}, {40, 125, 168}, {0, 0, 0}};

}  // namespace

ApplicationLook LookFor(int value) {
  ApplicationLook look;
  look.value = value;
  const QString fusion = QStringLiteral("Fusion");
  auto themed = [&](const Scheme& scheme) {
    look.styleName = fusion;
    look.customPalette = true;
    look.palette = PaletteOf(scheme);
    EnsureTextContrast(look.palette);
  };
  switch (value) {
    case 210: look.styleName = fusion; break;
    case 211: themed(kOfficeXp); break;
    // Leaves the style name empty and the custom palette off, so InstallLook uses the platform's
    // style with its standard palette.
    case 212: break;
    case 213: themed(kOffice2003); break;
    case 214: themed(kStudio2005); break;
    case 216: themed(kBlack); break;
    case 217: themed(kSilver); break;
    case 218: themed(kAqua); break;
    // 215 lands here along with unknown numbers. The look keeps the number asked for: 999 gives
    // the blue scheme with value 999.
    default: themed(kBlue); break;
  }
  return look;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const std::vector<TextOnBackground>& TextPairs() {
  static const std::vector<TextOnBackground> pairs{
      {"window text on window", QPalette::WindowText, QPalette::Window},
      {"button text on button", QPalette::ButtonText, QPalette::Button},
      {"menu bar text on window", QPalette::ButtonText, QPalette::Window},
      {"text on base", QPalette::Text, QPalette::Base},
      {"text on alternate base", QPalette::Text, QPalette::AlternateBase},
      {"highlighted text on highlight", QPalette::HighlightedText, QPalette::Highlight},
      {"tool tip text on tool tip", QPalette::ToolTipText, QPalette::ToolTipBase},
  };
  return pairs;
}

void InstallLook(const ApplicationLook& look) {
  // The platform's own style is the one in force before the first look is installed.
  static const QString platformStyle = QApplication::style()->name();
  const QString name = look.styleName.isEmpty() ? platformStyle : look.styleName;
  // A name the factory does not know gives null; the style in force then stays, and the palette is
  // still set.
  if (QStyle* style = QStyleFactory::create(name)) QApplication::setStyle(style);
  // Set after the style, because the standard palette is taken from the style now in force.
  QApplication::setPalette(look.customPalette ? look.palette : QApplication::style()->standardPalette());
}
