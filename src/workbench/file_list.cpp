/*
 * Keeps the listed files as top-level tree items, with the path as item text and the repaired mark
 * under a user role of the same item, so both go when the row goes. Mouse and key handlers turn
 * input into PreviewRequested and RowHovered signals; the list itself loads no preview. Key
 * presses are remembered in keysDown_ until their release, which decides whether a release counts.
 */
#include "workbench/file_list.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

#include "workbench/picture_resources.h"

namespace {
constexpr int kMarkRole = Qt::UserRole;
constexpr int kListImageSize = 20;
constexpr int kRowImage = 2;  // of the three list images, rows show the drawing file
}  // namespace

FileList::FileList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("File Name")});
  header()->setStretchLastSection(false);
  header()->resizeSection(0, 900);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setIconSize(QSize(kListImageSize, kListImageSize));
  setMouseTracking(true);
  const QPixmap images = LoadPicture(Picture::kListImages);
  // The list images sit side by side in one strip: image 2 starts at x = 2 * 20 = 40 and is 20
  // pixels square. If the strip fails to load, rowIcon_ stays empty and rows simply have no icon.
  if (!images.isNull()) rowIcon_ = QIcon(images.copy(kRowImage * kListImageSize, 0, kListImageSize, kListImageSize));
}

QString FileList::RowText(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(0) : QString();
}

int FileList::RepairedMark(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kMarkRole).toInt() : 0;
}

// A row outside the list has no item, so the call does nothing; RepairedMark answers 0 for such a
// row.
void FileList::SetRepairedMark(int row, int mark) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setData(0, kMarkRole, mark);
}

void FileList::AppendRow(const QString& path) {
  auto* item = new QTreeWidgetItem(QStringList{path});
  item->setIcon(0, rowIcon_);
  item->setData(0, kMarkRole, 0);
  item->setToolTip(0, path);
  // Rows stay readable over the watermark.
  item->setBackground(0, Qt::white);
  addTopLevelItem(item);
}

QList<int> FileList::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
  // The selection model gives no promise of row order, so the rows are sorted here.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void FileList::SetWatermark(const QPixmap& picture, QSize size) {
  if (picture.isNull() || size.width() <= 0 || size.height() <= 0) return;
  QPalette palette = this->palette();
  // A textured Base brush repeats across the viewport, so a picture smaller than the list shows up
  // as tiles.
  palette.setBrush(QPalette::Base, QBrush(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  setPalette(palette);
  viewport()->update();
}

void FileList::mousePressEvent(QMouseEvent* event) {
  // The base class goes first so that selection and current row are already updated when the
  // signal's receivers look at them.
  QTreeWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) emit PreviewRequested(index.row());
}

void FileList::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) {
    const QString text = RowText(index.row());
    if (!text.isEmpty()) emit RowHovered(text);
  }
  QTreeWidget::mouseMoveEvent(event);
}

void FileList::keyPressEvent(QKeyEvent* event) {
  keysDown_.insert(event->key());
  // An arrow key moves the current row in here; asking for the preview before this call would name
  // the row just left.
  QTreeWidget::keyPressEvent(event);
  RequestPreviewOfCurrentRow();
}

void FileList::keyReleaseEvent(QKeyEvent* event) {
  QTreeWidget::keyReleaseEvent(event);
  // remove() is false for a key whose press was not recorded here, and it also forgets the key, so
  // one press answers at most one release.
  if (!keysDown_.remove(event->key())) return;
  RequestPreviewOfCurrentRow();
}

void FileList::RequestPreviewOfCurrentRow() {
  const QModelIndex current = currentIndex();
  if (current.isValid()) emit PreviewRequested(current.row());
}
