/*
 * Shows a start-up picture in its own window and takes it through one life. Create stores parent,
 * text, timeout and style and has to come first, because SetBitmap and SetPicture read the style
 * and parent to place the window; Show then moves it there and starts the timeout. The timer, a
 * key, a click or a caller can end the display through Hide, which leads to Finish and the
 * deletion of the object, so it must be made with new and not used afterwards.
 */
#include "app/splash_screen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

#include "app/splash_shape.h"
#include "workbench/picture_resources.h"

#ifdef ODREVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
constexpr int kFadeInMs = 500;
constexpr int kFadeOutMs = 200;

#ifdef ODREVO_HAVE_XCB
// X11 blends windows only while a compositing manager owns the _NET_WM_CM_S<screen> selection.
bool X11HasCompositor() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* connection = x11->connection();
  const QByteArray name = "_NET_WM_CM_S0";
  // The 1 asks for an existing atom only: a name that no client has registered comes back as
  // XCB_ATOM_NONE, and the owner query is then skipped.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
  if (!atom) return false;
  const bool owned = atom->atom != XCB_ATOM_NONE && [&] {
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool has = owner && owner->owner != XCB_NONE;
    // Replies belong to the caller and are released with free, which also accepts the null of a
    // failed request.
    free(owner);
    return has;
  }();
  free(atom);
  return owned;
}
#endif
}  // namespace

bool PlatformCanFadeWindows() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
#ifdef ODREVO_HAVE_XCB
  if (platform == QLatin1String("xcb")) return X11HasCompositor();
#endif
  return false;
}

SplashScreen::SplashScreen() : QWidget(nullptr) {
  setObjectName(QStringLiteral("splashScreen"));
  setAttribute(Qt::WA_DeleteOnClose);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &SplashScreen::Hide);
}

bool SplashScreen::Create(QWidget* parent, const QString& text, int timeoutMs, int style) {
  parent_ = parent;
  text_ = text;
  timeout_ = timeoutMs;
  style_ = style;
  // A tool window: no taskbar button; above everything, the file dialog of start-up included.
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                 (style & kDropShadow ? Qt::WindowFlags() : Qt::NoDropShadowWindowHint));
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(0, 0);
  return true;
}

bool SplashScreen::SetBitmap(int number, int red, int green, int blue) {
  return SetPicture(LoadPicture(number).toImage(), red, green, blue);
}

bool SplashScreen::SetPicture(const QImage& picture, int red, int green, int blue) {
  if (picture.isNull()) return false;
  picture_ = picture;
  if (style_ & kCentreOnScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // In a 1920 by 1080 area starting at 0,0, a 400 by 300 picture lands at 760,390.
    position_ = QPoint(area.x() + (area.width() - picture.width()) / 2, area.y() + (area.height() - picture.height()) / 2);
  } else if ((style_ & kCentreOnParent) && parent_) {
    const QRect frame = parent_->frameGeometry();
    position_ = frame.center() - QPoint(picture.width() / 2, picture.height() / 2);
  }
  resize(picture.size());
  if (red != -1 && green != -1 && blue != -1) {
    setMask(ShapeFromPicture(picture, qRgb(red, green, blue)));
  }
  update();
  return true;
}

bool SplashScreen::Fades() const { return PlatformCanFadeWindows(); }

void SplashScreen::Show() {
  move(position_);
  const bool fade = (style_ & kFadeIn) && Fades();
  // Set before show(), or the picture would flash at full strength before the fade begins.
  if (fade) setWindowOpacity(0.0);
  show();
  // The timeout counts from the end of the fade-in: with 2000 ms the picture starts to leave about
  // 2500 ms after Show. A timeout of 0 starts no timer, so the window stays until Hide is called.
  auto startTimer = [this] {
    if (timeout_ != 0) timer_.start(timeout_);
  };
  if (!fade) {
    startTimer();
    return;
  }
  auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
  animation->setDuration(kFadeInMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QPropertyAnimation::finished, this, startTimer);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SplashScreen::Hide() {
  // Several triggers can arrive during the fade-out; only the first may act, or a second animation
  // would start and Finish would run twice.
  if (hiding_) return;
  hiding_ = true;
  timer_.stop();
  // A window that is not on screen has nothing to fade and is finished at once.
  if (!((style_ & kFadeOut) && Fades() && isVisible())) {
    Finish();
    return;
  }
  auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
  animation->setDuration(kFadeOutMs);
  animation->setStartValue(windowOpacity());
  animation->setEndValue(0.0);
  connect(animation, &QPropertyAnimation::finished, this, &SplashScreen::Finish);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SplashScreen::Finish() {
  hide();
  close();  // deletes the object (WA_DeleteOnClose)
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // SetPicture gave the window the picture's size, so drawing from the corner fills it and rect()
  // centres the text on the picture.
  painter.drawImage(0, 0, picture_);
  if (text_.isEmpty()) return;
  painter.setPen(Qt::black);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
  if (style_ & kHideOnInput) {
    Hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SplashScreen::mousePressEvent(QMouseEvent* event) {
  if (style_ & kHideOnInput) {
    Hide();
    return;
  }
  QWidget::mousePressEvent(event);
}
