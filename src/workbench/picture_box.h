#pragma once
// The preview pane: either one decoded picture, stretched to the whole pane, or a short message telling
// the user what to do next. It holds no file open: a picture is decoded into memory when shown, so the
// working folder can be deleted at any time. An EMF is converted in a separate process; until that
// finishes the pane stays plain, and a conversion that fails leaves it plain.

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class EmfConversion;

// What the pane prints while it holds no picture; 6 prints nothing.
QString PreviewMessageText(int message);

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  ~PictureBox() override;

  // Replaces what the pane shows: the picture at `path` when that names a file (a file that cannot be
  // decoded leaves the pane plain), else the text of `message`. Ends a conversion still running.
  void ShowPreview(const QString& path, int message);

  // What a screen reader is told about the picture while one shows ("thumbnail of <file>").
  void SetPictureDescription(const QString& description) { pictureDescription_ = description; }
  // The pane as a screen reader reads it: an image with its description while a picture shows, else
  // the message's text (empty while the pane is plain).
  QString AccessibleText() const;

  int Message() const { return message_; }
  bool HasPicture() const { return !picture_.isNull(); }
  bool DecodeFailed() const { return decodeFailed_; }
  bool Converting() const { return conversion_ != nullptr; }

 signals:
  // A conversion has ended, with a picture or with a plain pane.
  void ConversionEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void StartConversion(const QString& emfPath);
  void EndConversion(const QImage& picture);
  void AnnounceChange();

  int message_ = 0;
  QImage picture_;
  bool decodeFailed_ = false;
  std::unique_ptr<EmfConversion> conversion_;
  QString pictureDescription_;
};

// Makes screen readers see the preview pane as an image (while a picture shows) or as text; installed
// once, by the first pane created.
void InstallPictureBoxAccessibility();
