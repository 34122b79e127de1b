/*
 * Shows either a picture or a short message in the preview pane, and tells assistive technology
 * the same thing. ShowPreview resets the state, then decodes a raster file at once or starts an
 * asynchronous EMF conversion that finishes in EndConversion. The painting and the accessible text
 * both read picture_, decodeFailed_, conversion_ and message_, so a change to one of these rules
 * must be made in both places.
 */
#include "workbench/picture_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include "workbench/emf_conversion.h"
#include "workbench/picture_decoder.h"
#include "workbench/wide_qstring.h"

QString PreviewMessageText(int message) {
  switch (message) {
    case 0: return QStringLiteral("No .odg file(s) is available\n in the list");
    case 1: return QStringLiteral("Select .odg file(s)\n to repair");
    case 2: return QStringLiteral("Please wait while .odg file(s)\n are repairing....");
    case 3: return QStringLiteral("Select .odg file(s)\n to see preview");
    case 4: return QStringLiteral("No image is present \n in the selected .odg file(s)");
    case 5: return QStringLiteral("Selected .odg file(s)\n is not repaired....");
    // Any other number gives an empty text, so the pane then has no message to draw or announce.
    default: return {};
  }
}

namespace {
// The pane as assistive technology sees it: its role follows what it shows, its name is that content.
class PictureBoxAccessible : public QAccessibleWidget {
 public:
  explicit PictureBoxAccessible(PictureBox* box) : QAccessibleWidget(box, QAccessible::StaticText) {}
  QAccessible::Role role() const override {
    return Box()->HasPicture() ? QAccessible::Graphic : QAccessible::StaticText;
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return Box()->AccessibleText();
    if (kind == QAccessible::Description) return Box()->HasPicture() ? Box()->AccessibleText() : QString();
    return QAccessibleWidget::text(kind);
  }

 private:
  PictureBox* Box() const { return static_cast<PictureBox*>(widget()); }
};

QAccessibleInterface* PictureBoxAccessibleFactory(const QString& className, QObject* object) {
  // The static_cast below relies on this exact class name; for other classes the null result lets
  // Qt go on to other factories.
  if (className == QLatin1String("PictureBox") && object && object->isWidgetType()) {
    return new PictureBoxAccessible(static_cast<PictureBox*>(object));
  }
  return nullptr;
}
}  // namespace

void InstallPictureBoxAccessibility() {
  // The static initialiser runs once, so creating several boxes does not install the factory
  // again.
  static const bool installed = [] {
    QAccessible::installFactory(PictureBoxAccessibleFactory);
    return true;
  }();
  (void)installed;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) { InstallPictureBoxAccessibility(); }

QString PictureBox::AccessibleText() const {
  if (HasPicture()) return pictureDescription_.isEmpty() ? QStringLiteral("picture") : pictureDescription_;
  // The pane is blank after a failed decode and during a conversion, so it has no name then
  // either.
  if (decodeFailed_ || conversion_) return {};
  // Message 4 has spaces on both sides of its line break; simplified() reduces the resulting run
  // to one, giving "No image is present in the selected .odg file(s)".
  return PreviewMessageText(message_).split(QLatin1Char('\n')).join(QLatin1Char(' ')).simplified();
}

// Screen readers hear of each change of what the pane shows.
void PictureBox::AnnounceChange() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

PictureBox::~PictureBox() = default;

void PictureBox::ShowPreview(const QString& path, int message) {
  message_ = message;
  picture_ = QImage();
  decodeFailed_ = false;
  // Destroying an earlier conversion ends its process and drops its pending signal, so a late
  // result cannot replace the preview chosen now.
  conversion_.reset();
  if (IsFileOnDisk(path)) {
    if (IsEmfFile(path)) {
      StartConversion(path);
    } else {
      picture_ = DecodeRasterPicture(path);
      // Only an existing file that cannot be decoded sets this flag; with no file on disk it stays
      // false and the message is shown.
      decodeFailed_ = picture_.isNull();
    }
  }
  update();
  AnnounceChange();
}

void PictureBox::StartConversion(const QString& emfPath) {
  conversion_ = std::make_unique<EmfConversion>();
  connect(conversion_.get(), &EmfConversion::Converted, this,
          [this](const QByteArray& svg) { EndConversion(RenderSvgPicture(svg, size())); });
  connect(conversion_.get(), &EmfConversion::Failed, this, [this] { EndConversion(QImage()); });
  conversion_->Start(emfPath);
}

void PictureBox::EndConversion(const QImage& picture) {
  // The signal comes from the conversion itself, so it may only be deleted once it has returned.
  conversion_.release()->deleteLater();
  picture_ = picture;
  decodeFailed_ = picture_.isNull();
  update();
  AnnounceChange();
  emit ConversionEnded();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched over the whole pane without keeping its proportions.
    painter.drawImage(rect(), picture_);
    return;
  }
  // Message 6 leaves just the background. A running conversion also paints nothing, which avoids
  // flashing a message before the picture.
  if (decodeFailed_ || conversion_ || message_ == 6) return;
  painter.setPen(Qt::black);
  const int lineHeight = painter.fontMetrics().lineSpacing();
  // Lines are placed by hand from y = 20; with a line height of 16, the second starts at 36.
  int top = 20;
  for (const QString& line : PreviewMessageText(message_).split(QLatin1Char('\n'))) {
    painter.drawText(QRect(10, top, width() - 10, lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    top += lineHeight;
  }
}
