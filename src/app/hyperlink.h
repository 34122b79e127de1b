#pragma once
// A label that behaves like a link in a web page: red under the mouse, purple once its target has been
// opened, blue before; a hand cursor and a tooltip with the target; a click opens the target through
// the desktop. A target that cannot be opened beeps, says why in a box, and leaves the link unvisited.
// It takes the keyboard focus (Tab) and opens on Enter or Space; screen readers see a link named by its
// text, described by its target, with a press action.
//
// Use: create it over its place (geometry and label text), then Attach(); SetURL and SetUnderline work
// before and after. Interface thread only.

#include <QFont>
#include <QLabel>
#include <functional>

#include "app/link_rules.h"

class HyperLink : public QLabel {
  Q_OBJECT
 public:
  // Opens a target and returns the shell's result code (above 32 is success).
  using Opener = std::function<int(const QString& target)>;
  // Opens a target and hands the result code to the callback once it is known.
  using DeferredOpener = std::function<void(const QString& target, std::function<void(int)> done)>;

  explicit HyperLink(QWidget* parent = nullptr);

  // Makes the label a link: an empty target becomes the label's text, an empty text shows the target;
  // the fonts come from the label's font; the link fits itself to its text and gets its cursor and tip.
  void Attach();

  void SetURL(const QString& target);
  QString URL() const { return target_; }
  // kUnderlineWhileHovered, kUnderlineNever or kUnderlineAlways.
  void SetUnderline(int mode);
  int Underline() const { return underline_; }
  void SetColours(const LinkColours& colours);
  LinkColours Colours() const { return colours_; }
  // With `fit` false the link keeps the rectangle it was given.
  void SetAutoSize(bool fit) { adjustToFit_ = fit; }
  // What a click uses to open the target; the desktop's opener unless replaced. The desktop's opener
  // reports once the opening program has ended; the window goes on meanwhile.
  void SetOpener(Opener opener);
  void SetOpener(DeferredOpener opener) { opener_ = std::move(opener); }

  // Opens the target, as a click does.
  void Open();

  bool Hovered() const { return hovered_; }
  bool Visited() const { return visited_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Opened(int result);
  void SetHovered(bool hovered);
  void FitToText();
  void Restyle();

  QString target_;
  LinkColours colours_;
  bool hovered_ = false;
  bool visited_ = false;
  int underline_ = kUnderlineWhileHovered;
  bool adjustToFit_ = true;
  bool attached_ = false;
  QFont plainFont_;
  QFont underlinedFont_;
  DeferredOpener opener_;
};
