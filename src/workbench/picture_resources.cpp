#include "workbench/picture_resources.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<int, const char*>, 19> kPictureFiles{{
    {Picture::kAppIcon, "app_icon.png"},
    {Picture::kFooterHelp, "footer_help.png"},
    {Picture::kFooterBand, "footer_band.png"},
    {Picture::kHeaderFiller, "header_filler.png"},
    {Picture::kHeaderBand, "header_band.png"},
    {Picture::kSplash, "splash.png"},
    {Picture::kLogo, "logo.png"},
    {Picture::kButtonSelect, "button_select.png"},
    {Picture::kButtonRepair, "button_repair.png"},
    {Picture::kButtonRemove, "button_remove.png"},
    {Picture::kButtonStop, "button_stop.png"},
    {Picture::kButtonExit, "button_exit.png"},
    {Picture::kButtonBrowse, "button_browse.png"},
    {Picture::kButtonSave, "button_save.png"},
    {Picture::kToolbar, "toolbar.png"},
    {Picture::kAboutBackground, "about_background.png"},
    {Picture::kListImages, "list_images.png"},
    {Picture::kListWatermark, "list_watermark.png"},
    {Picture::kAboutOk, "about_ok.png"},
}};
}  // namespace

QString PicturePath(int number) {
  for (const auto& [id, file] : kPictureFiles) {
    if (id == number) return QStringLiteral(":/art/") + QLatin1String(file);
  }
  return {};
}

// The pictures are compiled into this static library; the linker keeps their resource initialiser only
// when something calls it, so the first load registers them by hand. Q_INIT_RESOURCE must be used from the
// global namespace.
static void RegisterArtResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(art);
    return true;
  }();
  (void)registered;
}

QPixmap LoadPicture(int number) {
  RegisterArtResources();
  const QString path = PicturePath(number);
  return path.isEmpty() ? QPixmap() : QPixmap(path);
}
