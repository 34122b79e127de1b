/*
 * Builds the whole About box in its constructor: labels, links and the OK button are placed from
 * fixed dialog-unit rectangles, then one event filter goes on the box and on each child. That
 * filter sees key presses and releases before the controls do and decides which go on. The picture
 * is painted first and the controls lie over it, so the rectangles and the picture must change
 * together.
 */
#include "app/about_dialog.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "app/dialog_units.h"
#include "app/hyperlink.h"
#include "app/transparent_label.h"
#include "odrevo_config.h"
#include "workbench/picture_resources.h"

namespace {
const QString kProductName = QStringLiteral("Odrevo");
const QString kNotice = QStringLiteral("Copyright \u00a9 2026 The Odrevo developers.");
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kOkPicture = 20;

// Places in dialog units, as the box was laid out.
constexpr QRect kBoxUnits(0, 0, 234, 201);
constexpr QRect kOkUnits(90, 184, 50, 14);
// The height comes to 16 pixels: top 68 gives 110.5, rounded to 111, and bottom 78 gives 126.75,
// rounded to 127. TitleFont's default cell height is the same 16, so a new height here needs a
// matching argument there.
constexpr QRect kTitleUnits(40, 68, 185, 10);
constexpr QRect kNoticeUnits(40, 85, 180, 8);
constexpr QRect kNameUnits(57, 99, 162, 8);
constexpr QRect kHomePageUnits(76, 114, 93, 8);
constexpr QRect kSupportUnits(76, 125, 84, 8);
constexpr QRect kSalesUnits(77, 136, 76, 8);

QString Mailto(const char* address) { return QStringLiteral("mailto:") + QLatin1String(address); }

// "Odrevo v1.0": the title, and the caption after "About".
QString NameAndVersion() { return QStringLiteral("%1 v%2.%3").arg(kProductName).arg(kVersionMajor).arg(kVersionMinor); }
}  // namespace

QFont TitleFont(int cellHeight) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  // Starts at the cell height and shrinks by a pixel until the measured line fits. It ends at 2
  // pixels even if that is still too tall; a cell height of 1 or less skips the loop and leaves
  // the size unset.
  for (int size = cellHeight; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cellHeight) break;
  }
  return font;
}

QString ReadableAddress(const QString& address) {
  QString readable = address;
  // Each prefix is tried once, in this order and in upper or lower case; an address with none of
  // them keeps its beginning.
  for (const QString& prefix : {QStringLiteral("mailto:"), QStringLiteral("https://"), QStringLiteral("http://")}) {
    if (readable.startsWith(prefix, Qt::CaseInsensitive)) readable.remove(0, prefix.size());
  }
  while (readable.endsWith(QLatin1Char('/'))) readable.chop(1);
  return readable;
}

bool AboutBoxIgnoresKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

AboutDialog::AboutDialog(QWidget* owner) : AboutDialog(owner, LoadPicture(Picture::kAboutBackground)) {}

AboutDialog::AboutDialog(QWidget* owner, const QPixmap& background) : QDialog(owner), background_(background) {
  setObjectName(QStringLiteral("aboutDialog"));
  // A caption with a close box and nothing else: the box can neither be minimised nor resized.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // 234 by 201 units come to 351 by 327 pixels.
  setFixedSize(DialogUnitsToPixels(kBoxUnits).size());
  setWindowTitle(QStringLiteral("About %1").arg(NameAndVersion()));

  CreateLabels();
  CreateLinks();
  CreateOkButton();
  // Enter and Escape are swallowed before any control of the box sees them.
  installEventFilter(this);
  // Runs after the three Create calls because findChildren returns just the children that exist
  // now; a control added later would get Enter and Escape unfiltered.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void AboutDialog::CreateLabels() {
  name_ = AddLabel("nameLabel", kNameUnits);
  name_->SetText(QStringLiteral("%1 Software").arg(kProductName));
  title_ = AddLabel("titleLabel", kTitleUnits);
  title_->SetText(NameAndVersion());
  title_->setFont(TitleFont());
  notice_ = AddLabel("noticeLabel", kNoticeUnits);
  notice_->SetText(kNotice);
}

void AboutDialog::CreateLinks() {
  homePage_ = AddLink("homePageLink", kHomePageUnits, QStringLiteral(ODREVO_HOME_PAGE));
  support_ = AddLink("supportLink", kSupportUnits, Mailto(ODREVO_SUPPORT_MAIL));
  sales_ = AddLink("salesLink", kSalesUnits, Mailto(ODREVO_SALES_MAIL));
}

TransparentLabel* AboutDialog::AddLabel(const char* name, const QRect& units) {
  auto* label = new TransparentLabel(this);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(DialogUnitsToPixels(units));
  return label;
}

HyperLink* AboutDialog::AddLink(const char* name, const QRect& units, const QString& target) {
  auto* link = new HyperLink(this);
  link->setObjectName(QLatin1String(name));
  link->setGeometry(DialogUnitsToPixels(units));
  link->setText(ReadableAddress(target));
  link->Attach();
  link->SetURL(target);
  link->SetUnderline(kUnderlineAlways);
  return link;
}

void AboutDialog::CreateOkButton() {
  ok_ = new QPushButton(QIcon(LoadPicture(Picture::kAboutOk)), QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setIconSize(QSize(kOkPicture, kOkPicture));
  ok_->setGeometry(DialogUnitsToPixels(kOkUnits));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // Focus starts on OK rather than on a link, so Enter does nothing at first; Space still presses
  // the button.
  ok_->setFocus();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter on a focused link opens it; everywhere else the box swallows it.
    const bool linkOpens = qobject_cast<HyperLink*>(watched) && key != Qt::Key_Escape;
    // Returning true ends the event here. If a link ignores Enter, Qt passes the key up to the
    // box, whose own filter then swallows it.
    if (AboutBoxIgnoresKey(key) && !linkOpens) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::paintEvent(QPaintEvent* event) {
  if (background_.isNull()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, background_);
}
