#pragma once
// The product's pictures by their resource numbers. Each number maps to one Qt resource file named by
// what it shows; a picture that is not built in comes back null, and its area stays unpainted.

#include <QPixmap>
#include <QString>

namespace Picture {
inline constexpr int kAppIcon = 128;
inline constexpr int kFooterHelp = 311;
inline constexpr int kFooterBand = 312;
inline constexpr int kHeaderFiller = 315;
inline constexpr int kHeaderBand = 316;
inline constexpr int kSplash = 319;
inline constexpr int kLogo = 330;
inline constexpr int kButtonSelect = 331;
inline constexpr int kButtonRepair = 332;
inline constexpr int kButtonRemove = 333;
inline constexpr int kButtonStop = 334;
inline constexpr int kButtonExit = 335;
inline constexpr int kButtonBrowse = 336;
inline constexpr int kButtonSave = 337;
inline constexpr int kToolbar = 338;
inline constexpr int kAboutBackground = 327;
inline constexpr int kListImages = 351;
inline constexpr int kListWatermark = 352;
inline constexpr int kAboutOk = 359;
}  // namespace Picture

// The resource path of picture `number` (":/art/..."), or an empty string for an unknown number.
QString PicturePath(int number);

// The picture itself; null when it is unknown or not built in.
QPixmap LoadPicture(int number);
