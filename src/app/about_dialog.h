#pragma once
// The About box: the product's name and version, the maker's notice and three links (home page,
// support mail, sales mail) drawn over the About picture. Enter and Escape do nothing here; only the
// OK button and the window's close box end it. Every opening builds a new box, so links start unvisited.

#include <QDialog>
#include <QFont>
#include <QPixmap>

class HyperLink;
class QPushButton;
class TransparentLabel;

// The title's face: Arial, bold, at the largest size whose line is at most `cellHeight` pixels tall.
QFont TitleFont(int cellHeight = 16);

// The address as a person reads it: without the scheme, "mailto:" and a trailing slash.
QString ReadableAddress(const QString& address);

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  // `background` is painted at its own size in the top-left corner; a null picture leaves the
  // dialog's usual background.
  explicit AboutDialog(QWidget* owner, const QPixmap& background);
  explicit AboutDialog(QWidget* owner = nullptr);

  HyperLink* HomePageLink() const { return homePage_; }
  HyperLink* SupportLink() const { return support_; }
  HyperLink* SalesLink() const { return sales_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CreateLabels();
  void CreateLinks();
  TransparentLabel* AddLabel(const char* name, const QRect& units);
  HyperLink* AddLink(const char* name, const QRect& units, const QString& target);
  void CreateOkButton();

  QPixmap background_;
  TransparentLabel* title_ = nullptr;
  TransparentLabel* notice_ = nullptr;
  TransparentLabel* name_ = nullptr;
  HyperLink* homePage_ = nullptr;
  HyperLink* support_ = nullptr;
  HyperLink* sales_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// True for the keys the About box swallows before any of its controls sees them.
bool AboutBoxIgnoresKey(int key);
