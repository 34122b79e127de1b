#pragma once
// The preview pane: either one decoded picture, stretched to the whole pane, or a short message telling
// the user what to do next. It holds no file open: a picture is decoded into memory when shown, so the
// working folder can be deleted at any time.

#include <QImage>
#include <QString>
#include <QWidget>

// What the pane prints while it holds no picture; 6 prints nothing.
QString PreviewMessageText(int message);

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // Replaces what the pane shows: the picture at `path` when that names a file (a file that cannot be
  // decoded leaves the pane plain), else the text of `message`.
  void ShowPreview(const QString& path, int message);

  int Message() const { return message_; }
  bool HasPicture() const { return !picture_.isNull(); }
  bool DecodeFailed() const { return decodeFailed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int message_ = 0;
  QImage picture_;
  bool decodeFailed_ = false;
};
