// Drops on the workbench: OpenDocument files dragged from a file manager are listed as damaged files, and a
// folder dropped on the destination field becomes the destination. The drag source is only ever offered
// a copy and is told at the drop that nothing was done, so a source that honours moves never deletes
// the user's originals.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "workbench/document_files.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/prompt_edit.h"
#include "workbench/wide_qstring.h"
#include "workbench/workbench_view.h"

namespace {
// Accepts a drag as a copy; a source that cannot copy is refused.
void OfferCopy(QDropEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// A dropped address as the file system's path: the address carries the name's bytes percent-encoded, and
// QUrl::toLocalFile would turn bytes that are not UTF-8 into U+FFFD.
QString LocalPath(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  return FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// The one local folder a drag carries, or empty.
QString DroppedFolder(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  const QString path = LocalPath(url);
  return IsFolderOnDisk(path) ? path : QString();
}
}  // namespace

// Over the destination field the view takes nothing: a disabled field gets no drag events of its own,
// and what is dropped on it must not end up in the file list.
bool WorkbenchView::OverDestinationField(const QDropEvent* event) const {
  return destination_->geometry().contains(event->position().toPoint());
}

void WorkbenchView::dragEnterEvent(QDragEnterEvent* event) {
  OfferCopy(event);
  if (OverDestinationField(event)) event->setDropAction(Qt::IgnoreAction);
}

void WorkbenchView::dragMoveEvent(QDragMoveEvent* event) {
  if (OverDestinationField(event)) {
    event->ignore(destination_->geometry());
    return;
  }
  OfferCopy(event);
}

void WorkbenchView::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls() || OverDestinationField(event)) {
    event->ignore();
    return;
  }
  const bool wasEmpty = fileList_->RowCount() == 0;
  for (const QUrl& url : data->urls()) {
    const QString path = LocalPath(url).trimmed();
    if (IsDroppedDocumentPath(path)) fileList_->AppendRow(path);
  }
  // Rows dropped into an empty list can be repaired at once, as if they had been selected.
  if (wasEmpty && fileList_->RowCount() > 0) {
    logPane_->SetLogText(kListedLogText);
    ShowPreview(QString(), 1);
    EnableFileCommands(true);
  }
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

bool WorkbenchView::FilterDestinationDrag(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      // Entered, the field keeps the drag even when it refuses what is dragged: an entry it turned down
      // would pass to the view, which would list the files.
      auto* enter = static_cast<QDragEnterEvent*>(event);
      if (DroppedFolder(enter->mimeData()).isEmpty()) enter->setDropAction(Qt::IgnoreAction);
      else OfferCopy(enter);
      enter->accept();
      return true;
    }
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      if (DroppedFolder(move->mimeData()).isEmpty()) move->ignore();
      else OfferCopy(move);
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString folder = DroppedFolder(drop->mimeData());
      if (folder.isEmpty()) {
        drop->ignore();
        return true;
      }
      destination_->SetText(folder);
      drop->setDropAction(Qt::IgnoreAction);
      drop->accept();
      return true;
    }
    default:
      return false;
  }
}
