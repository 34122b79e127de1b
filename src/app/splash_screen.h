#pragma once
// The start-up picture: a borderless, top-most window shaped like its picture (pixels of one colour are
// cut away), fading in, staying for its timeout and fading out, then deleting itself. Fading needs a
// platform that can make windows translucent; elsewhere it shows and hides plainly.

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QPropertyAnimation;

class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  // Style bits.
  static constexpr int kFadeIn = 1;
  static constexpr int kFadeOut = 2;
  static constexpr int kDropShadow = 4;
  static constexpr int kCentreOnScreen = 8;
  static constexpr int kCentreOnParent = 16;
  static constexpr int kHideOnInput = 32;

  SplashScreen();

  bool Create(QWidget* parent, const QString& text, int timeoutMs, int style);
  // Loads picture `number`; a colour component of -1 leaves the window unshaped. False when the picture
  // cannot be loaded (the window then keeps size 0).
  bool SetBitmap(int number, int red, int green, int blue);
  bool SetPicture(const QImage& picture, int red, int green, int blue);
  void Show();
  void Hide();

  int Style() const { return style_; }
  int Timeout() const { return timeout_; }
  bool Fades() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Finish();

  QPointer<QWidget> parent_;
  QString text_;
  int timeout_ = 2000;
  int style_ = 0;
  QImage picture_;
  QPoint position_;
  QTimer timer_;
  bool hiding_ = false;
};

// Whether this session can fade windows: not offscreen, and on X11 only with a compositing manager.
bool PlatformCanFadeWindows();
