/*
 * Builds the workbench's controls, keeps their enabled and visible states, lays them out and
 * paints the header, body and footer behind them. The constructor sets up the job and
 * folder-deleting objects before the controls, because building the controls already clears the
 * working folder. The state methods set a flag, switch the matching widgets and then tell the
 * host; the progress-row methods only change visibility, which the next Relayout reads back to
 * choose the geometry. Mouse moves over the controls pass through one event filter, which sends
 * the control's text to the host's status bar.
 */
#include "workbench/workbench_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

#include "workbench/estimating_progress_bar.h"
#include "workbench/file_list.h"
#include "workbench/instruction_texts.h"
#include "workbench/job_runner.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/picture_resources.h"
#include "workbench/prompt_edit.h"
#include "salvage/folder_disposal.h"
#include "workbench/wide_qstring.h"
#include "workbench/window_surface.h"
#include "workbench/workbench_host.h"

namespace {

const char kNumberProperty[] = "controlNumber";
const QString kDestinationPrompt = QStringLiteral("<Please enter valid path to save repaired Draw file(s)> ");

// A font whose character cell (ascent plus descent) is `cellPixels` high, as the layout's fonts are
// measured; Qt's pixel size is the em, which is smaller than the cell.
QFont MakeFont(const QString& family, int cellPixels, int weight) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setPixelSize(cellPixels);
  // The first size is only a probe: the measured cell gives the ratio by which to shrink. If 18
  // pixels yield a cell of 21, the final size is 18 * 18 / 21 = 15. The lower bound of 1 is there
  // because Qt refuses a pixel size of zero.
  const int cell = QFontMetrics(font).height();
  if (cell > 0) font.setPixelSize(std::max(1, cellPixels * cellPixels / cell));
  return font;
}

// The label's font, made smaller only as far as needed for its whole text to fit `width`: the
// destination label's text is wider than its place at the layout's nominal size.
void FitTextToWidth(QLabel* label, const QFont& nominal, int width) {
  QFont font = nominal;
  // The loop stops at 9 pixels even when the text is still too wide, so the text stays readable at
  // the price of being cut.
  while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(label->text()) > width) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
}

// Labels and the check box sit on the body colour, in black.
void PaintOnBody(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(kBodyColour));
  palette.setColor(QPalette::WindowText, Qt::black);
  widget->setPalette(palette);
  // A label does not paint its own background by default, so without this the palette's Window
  // colour would not show.
  widget->setAutoFillBackground(true);
}

void Place(QWidget* widget, const Box& box) {
  if (widget) widget->setGeometry(box.ToRect());
}

// The text a control shows as its own, as the status bar repeats it on hover (at most 259 characters).
QString WindowTextOf(QWidget* widget) {
  // The button case covers the check box as well as the push buttons. A control of none of these
  // types gives an empty string.
  QString text;
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
  else if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
  else if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
  else if (auto* rich = qobject_cast<QTextEdit*>(widget)) text = rich->toPlainText();
  return text.left(259);
}

}  // namespace

// The host must be able to take AvailabilityChanged, and to hand out its Frame, while this
// constructor still runs, because CreateControls sets the initial states. The disposal's callback
// only queues ShowDeletingBusy to the view's own thread, since the pointer may be changed on the
// interface thread alone and the deleting runs on another.
WorkbenchView::WorkbenchView(WorkbenchHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      fieldFont_(MakeFont(QStringLiteral("Times New Roman"), 18, 400)),
      headingFont_(MakeFont(QStringLiteral("Arial"), 16, 700)),
      headerBand_(LoadPicture(Picture::kHeaderBand)),
      headerFiller_(LoadPicture(Picture::kHeaderFiller)),
      footerBand_(LoadPicture(Picture::kFooterBand)),
      footerHelp_(LoadPicture(Picture::kFooterHelp)),
      watermark_(LoadPicture(Picture::kListWatermark)),
      surface_(std::make_unique<WindowSurface>(*this)),
      jobRunner_(std::make_unique<JobRunner>()),
      disposal_(std::make_unique<FolderDisposal>(
          [this] { QMetaObject::invokeMethod(this, [this] { ShowDeletingBusy(); }, Qt::QueuedConnection); })) {
  setObjectName(QStringLiteral("workbenchView"));
  // Qt then skips erasing the background before a paint, so paintEvent has to cover every pixel of
  // the area it is asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setAcceptDrops(true);
  // StartJob gives the worker a pointer to this member, so it must stay in place for as long as a
  // job runs.
  params_ = JobParams{&host_.Frame(), surface_.get()};
  CreateControls();
  ClearLeftoversOfEarlierRuns();
}

// The host may already be gone (a frame deletes its children from its base class's destructor), so only
// the job is waited for here; whoever ends the window clears the processing flag first.
WorkbenchView::~WorkbenchView() {
  // A running job still uses params_ and surface_ through plain pointers, so it has to end before
  // the members are destroyed.
  surface_->Silence();
  jobRunner_->WaitServingEvents();
  // Done here rather than left to the member's own destruction, so that the callback still finds a
  // whole view to post to.
  disposal_.reset();  // the folders handed over are gone before the program ends
  // The queued call that would take the busy pointer down may no longer be delivered. Qt stacks
  // override cursors, so the one pushed by ShowDeletingBusy needs exactly one restore.
  if (busyPointerShown_) QApplication::restoreOverrideCursor();
}

// The button becomes a direct child of the view, which deletes it and by which eventFilter
// recognizes a control. The number is only stored as a property; the click is connected separately
// in CreateControls.
QPushButton* WorkbenchView::MakeButton(int number, const QString& text, int picture, const QString& tooltip,
                                       const char* name) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QLatin1String(name));
  button->setProperty(kNumberProperty, number);
  button->setIcon(QIcon(LoadPicture(picture)));
  button->setIconSize(picture == Picture::kButtonSave ? QSize(20, 20) : QSize(23, 20));
  button->setToolTip(tooltip);
  WatchHover(button);
  return button;
}

// Labels all carry the same control number, so only the object name tells them apart.
QLabel* WorkbenchView::MakeLabel(const QString& text, const QFont& font, const char* name) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QLatin1String(name));
  label->setProperty(kNumberProperty, Control::kLabel);
  label->setFont(font);
  PaintOnBody(label);
  WatchHover(label);
  return label;
}

void WorkbenchView::WatchHover(QWidget* widget) {
  // Without tracking, Qt reports moves only while a mouse button is held down.
  widget->setMouseTracking(true);
  widget->installEventFilter(this);
}

// The order of creation is also Qt's default Tab order, so moving a block changes how the keyboard
// walks through the window.
void WorkbenchView::CreateControls() {
  fileList_ = new FileList(this);
  fileList_->setObjectName(QStringLiteral("fileList"));
  fileList_->setProperty(kNumberProperty, Control::kFileList);
  WatchHover(fileList_);
  // Mouse moves over a scrolling widget go to its viewport, so a filter on the widget alone would
  // miss them.
  fileList_->viewport()->installEventFilter(this);
  connect(fileList_, &FileList::PreviewRequested, this, &WorkbenchView::RequestPreview);
  connect(fileList_, &FileList::RowHovered, this, [this](const QString& text) { host_.ShowStatusText(text); });

  selectButton_ = MakeButton(Control::kSelectFiles, QStringLiteral("Select files"), Picture::kButtonSelect,
                             QStringLiteral("Select file(s)"), "selectFilesButton");
  removeButton_ = MakeButton(Control::kRemoveFiles, QStringLiteral("Remove files"), Picture::kButtonRemove,
                             QStringLiteral("Remove file(s)"), "removeFilesButton");
  repairButton_ = MakeButton(Control::kRepairFiles, QStringLiteral("Repair files"), Picture::kButtonRepair,
                             QStringLiteral("Repair file(s)"), "repairFilesButton");
  saveButton_ = MakeButton(Control::kSaveFiles, QStringLiteral("Save..."), Picture::kButtonSave,
                           QStringLiteral("Save file(s)"), "saveButton");
  stopButton_ = MakeButton(Control::kStop, QStringLiteral("Stop"), Picture::kButtonStop, QStringLiteral("Stop"),
                           "stopButton");
  stopButton_->hide();
  exitButton_ = MakeButton(Control::kExit, QStringLiteral("Exit"), Picture::kButtonExit, QStringLiteral("Exit"),
                           "exitButton");
  destinationLabel_ =
      MakeLabel(QStringLiteral("Please select location to save repaired file(s):"), headingFont_, "destinationLabel");

  previewPane_ = new PictureBox(this);
  previewPane_->setObjectName(QStringLiteral("previewPane"));
  previewPane_->setProperty(kNumberProperty, Control::kPreviewPane);
  WatchHover(previewPane_);

  logPane_ = new LogPane(this);
  logPane_->setObjectName(QStringLiteral("logPane"));
  logPane_->setProperty(kNumberProperty, Control::kLogPane);
  logPane_->SetLogText(kStartLogText);
  WatchHover(logPane_);
  logPane_->viewport()->installEventFilter(this);

  instruction_ = new QTextEdit(this);
  instruction_->setObjectName(QStringLiteral("instructionArea"));
  instruction_->setProperty(kNumberProperty, Control::kInstruction);
  instruction_->setFrameShape(QFrame::NoFrame);
  instruction_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  instruction_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  instruction_->setReadOnly(true);
  instruction_->setTextInteractionFlags(Qt::NoTextInteraction);
  // The text lies over the footer picture that paintEvent draws, so neither the viewport nor the
  // style sheet may paint a background.
  instruction_->viewport()->setAutoFillBackground(false);
  instruction_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  QFont instructionFont(QStringLiteral("Arial"));
  instructionFont.setPointSize(9);
  instruction_->document()->setDefaultFont(instructionFont);
  instruction_->document()->setDocumentMargin(2);
  const InstructionText start = StartInstruction();
  ShowInstruction(start.text, start.bold);
  WatchHover(instruction_);
  instruction_->viewport()->installEventFilter(this);

  destination_ = new PromptEdit(this);
  destination_->setObjectName(QStringLiteral("destinationField"));
  destination_->setProperty(kNumberProperty, Control::kDestinationField);
  destination_->SetPromptText(kDestinationPrompt);
  destination_->SetPromptColor(QColor(158, 158, 158));
  destination_->setFont(fieldFont_);
  WatchHover(destination_);

  browseButton_ = MakeButton(Control::kBrowse, QStringLiteral("..."), Picture::kButtonBrowse,
                             QStringLiteral("Browse folder"), "browseButton");
  previewLabel_ = MakeLabel(QStringLiteral("File preview:"), headingFont_, "previewLabel");

  mediaCheck_ = new QCheckBox(QStringLiteral("Extract Media.."), this);
  mediaCheck_->setObjectName(QStringLiteral("mediaCheckBox"));
  mediaCheck_->setProperty(kNumberProperty, Control::kMediaCheck);
  mediaCheck_->setFont(fieldFont_);
  PaintOnBody(mediaCheck_);
  WatchHover(mediaCheck_);

  connect(selectButton_, &QPushButton::clicked, this, &WorkbenchView::SelectFiles);
  connect(removeButton_, &QPushButton::clicked, this, &WorkbenchView::RemoveFiles);
  connect(repairButton_, &QPushButton::clicked, this, &WorkbenchView::RepairFiles);
  connect(saveButton_, &QPushButton::clicked, this, &WorkbenchView::SaveFiles);
  connect(stopButton_, &QPushButton::clicked, this, &WorkbenchView::StopJob);
  connect(exitButton_, &QPushButton::clicked, this, &WorkbenchView::ExitApp);
  connect(browseButton_, &QPushButton::clicked, this, &WorkbenchView::BrowseFolder);

  // These calls use the buttons, the check box, the destination field and the preview pane without
  // null checks, so they come after all of those are created.
  EnableSaveCommands(false);
  EnableFileCommands(false);
  mediaCheck_->setChecked(true);
  ClearWorkingFolder();
  SetSelectAllowed(true);

  fileProgressLabel_ = MakeLabel(QStringLiteral("File progress:"), fieldFont_, "fileProgressLabel");
  totalProgressLabel_ = MakeLabel(QStringLiteral("Total files progress:"), fieldFont_, "totalProgressLabel");
  fileProgressBar_ = new EstimatingProgressBar(this);
  fileProgressBar_->setObjectName(QStringLiteral("fileProgressBar"));
  fileProgressBar_->setProperty(kNumberProperty, Control::kFileProgress);
  totalProgressBar_ = new EstimatingProgressBar(this);
  totalProgressBar_->setObjectName(QStringLiteral("totalProgressBar"));
  totalProgressBar_->setProperty(kNumberProperty, Control::kTotalProgress);
  for (EstimatingProgressBar* bar : {fileProgressBar_, totalProgressBar_}) WatchHover(bar);
  // Comes last because it needs all four progress widgets; the view starts without progress rows.
  ShowProgressRows(false);
}

// ---- states -------------------------------------------------------------------------------------------

void WorkbenchView::EnableFileCommands(bool on) {
  // RepairFiles checks this flag itself, so a call that does not come from the button is refused
  // too. It is set before the host is told, so a host reading it in AvailabilityChanged finds the
  // new value.
  fileCommands_ = on ? 1 : 0;
  removeButton_->setEnabled(on);
  repairButton_->setEnabled(on);
  host_.AvailabilityChanged();
}

// SaveFiles checks the flag as well. Disabling the destination field also stops it from getting
// drag events, which then reach the view; OverDestinationField deals with those.
void WorkbenchView::EnableSaveCommands(bool on) {
  saveCommands_ = on ? 1 : 0;
  browseButton_->setEnabled(on);
  saveButton_->setEnabled(on);
  mediaCheck_->setEnabled(on);
  destination_->setEnabled(on);
  host_.AvailabilityChanged();
}

// Guards SelectFiles only; AddSelectedFiles, AddHandedFiles and dropEvent do not look at this
// flag.
void WorkbenchView::SetSelectAllowed(bool on) {
  select_ = on ? 1 : 0;
  selectButton_->setEnabled(on);
  host_.AvailabilityChanged();
}

// Changes visibility but not geometry: the log pane keeps its old height until Relayout runs.
void WorkbenchView::ShowProgressRows(bool on) {
  for (QWidget* widget : {static_cast<QWidget*>(fileProgressLabel_), static_cast<QWidget*>(totalProgressLabel_),
                          static_cast<QWidget*>(fileProgressBar_), static_cast<QWidget*>(totalProgressBar_)}) {
    widget->setVisible(on);
  }
}

// Switching off hides both rows, since the file row is hidden in either case. As with
// ShowProgressRows, the caller has to see to the Relayout.
void WorkbenchView::ShowTotalProgressRow(bool on) {
  fileProgressLabel_->hide();
  fileProgressBar_->hide();
  totalProgressLabel_->setVisible(on);
  totalProgressBar_->setVisible(on);
}

// Asks isHidden rather than isVisible, because isVisible is also false while the window itself is
// not shown, which would lose the rows from the layout. The file row is tested first: when it
// shows, the total row normally does too.
ProgressRows WorkbenchView::VisibleProgressRows() const {
  if (fileProgressLabel_ && !fileProgressLabel_->isHidden()) return ProgressRows::Both;
  if (totalProgressLabel_ && !totalProgressLabel_->isHidden()) return ProgressRows::TotalOnly;
  return ProgressRows::None;
}

void WorkbenchView::Relayout() {
  // Progress rows that are not shown come back as empty boxes, so a row must be made visible
  // before this call to get a usable place.
  const WorkbenchLayout layout = ComputeWorkbenchLayout(size(), VisibleProgressRows());
  Place(selectButton_, layout.selectButton);
  Place(removeButton_, layout.removeButton);
  Place(repairButton_, layout.repairButton);
  Place(previewLabel_, layout.previewLabel);
  Place(fileList_, layout.fileList);
  Place(previewPane_, layout.previewPane);
  Place(destinationLabel_, layout.destinationLabel);
  // Starts from the nominal font each time, so repeated layouts do not shrink the text further.
  // The label's place is always 290 pixels wide, from 10 to 300.
  FitTextToWidth(destinationLabel_, headingFont_, layout.destinationLabel.ToRect().width());
  Place(destination_, layout.destinationField);
  Place(browseButton_, layout.browseButton);
  Place(saveButton_, layout.saveButton);
  Place(mediaCheck_, layout.mediaCheck);
  Place(logPane_, layout.logPane);
  Place(fileProgressLabel_, layout.fileProgressLabel);
  Place(fileProgressBar_, layout.fileProgressBar);
  Place(totalProgressLabel_, layout.totalProgressLabel);
  Place(totalProgressBar_, layout.totalProgressBar);
  Place(stopButton_, layout.stopButton);
  Place(exitButton_, layout.exitButton);
  Place(instruction_, layout.instruction);
}

// Replaces the whole text, then bolds the spans. Their offsets are document positions, which Qt
// counts in UTF-16 units: start 5 and length 3 select positions 5 up to 8. A span must lie within
// the text, as it is not checked here.
void WorkbenchView::ShowInstruction(const std::wstring& text, const std::vector<BoldSpan>& bold) {
  instruction_->setPlainText(ToQString(text));
  QTextCharFormat boldFormat;
  boldFormat.setFontWeight(QFont::Bold);
  for (const BoldSpan& span : bold) {
    QTextCursor cursor(instruction_->document());
    cursor.setPosition(span.start);
    cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
    // Merging sets the weight alone and keeps the rest of the format, such as font family and
    // size.
    cursor.mergeCharFormat(boldFormat);
  }
}

void WorkbenchView::ShowPreview(const QString& path, int message) { previewPane_->ShowPreview(path, message); }

// Any value other than File gives the total bar.
EstimatingProgressBar* WorkbenchView::ProgressBarOf(ProgressBar bar) const {
  return bar == ProgressBar::File ? fileProgressBar_ : totalProgressBar_;
}

// ---- painting, size and hover -------------------------------------------------------------------------

void WorkbenchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
  // The watermark is rescaled only here and not in Relayout, which is enough because its size
  // depends on the client size and not on the progress rows.
  const WorkbenchLayout layout = ComputeWorkbenchLayout(size(), VisibleProgressRows());
  fileList_->SetWatermark(watermark_, layout.watermarkSize);
}

void WorkbenchView::paintEvent(QPaintEvent* event) {
  // Composed off-screen and copied in one step, so header, body and footer never flicker.
  const QRect clip = event->rect();
  // The buffer is only as large as the area to repaint, and a new pixmap's content is undefined,
  // hence the fill.
  QPixmap buffer(clip.size());
  buffer.fill(palette().color(QPalette::Window));
  {
    QPainter painter(&buffer);
    painter.translate(-clip.topLeft());
    const int w = width();
    const int h = height();
    if (!headerBand_.isNull()) painter.drawPixmap(0, 0, headerBand_);
    if (!headerFiller_.isNull() && w > 400) {
      // The filler is stretched from x 400 to the right edge; a view no wider than 400 needs none.
      painter.drawPixmap(QRect(400, 0, w - 400, headerFiller_.height()), headerFiller_);
    }
    // The body reaches 10 pixels below the footer's top edge, so the footer has to be drawn after
    // it. At a height of 600 the body ends at 550 and the footer starts at 540.
    painter.fillRect(QRect(0, 72, w, h - 50 - 72), QColor::fromRgb(kBodyColour));
    if (!footerBand_.isNull()) painter.drawPixmap(QRect(0, h - 60, w, footerBand_.height()), footerBand_);
    // Goes over the left end of the footer band, so it must follow the band.
    if (!footerHelp_.isNull()) painter.drawPixmap(0, h - 60, footerHelp_);
  }
  // The inner block has ended the first painter by now, so the buffer is complete before it is
  // copied.
  QPainter(this).drawPixmap(clip.topLeft(), buffer);
}

// Only listens: the base class's answer lets the event go on to the control. The text is read
// afresh at each move, so a changed caption shows at the next one.
bool WorkbenchView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    // A viewport's events stand for the control that owns it.
    QWidget* widget = qobject_cast<QWidget*>(watched);
    while (widget && widget->parentWidget() != this) widget = widget->parentWidget();
    if (widget) host_.ShowStatusText(WindowTextOf(widget));
  }
  return QWidget::eventFilter(watched, event);
}
