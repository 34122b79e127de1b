// Drops on the workbench: drawings dragged from a file manager are listed as damaged files.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "workbench/file_list.h"
#include "workbench/workbench_view.h"

void WorkbenchView::dragEnterEvent(QDragEnterEvent* event) {
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void WorkbenchView::dragMoveEvent(QDragMoveEvent* event) {
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void WorkbenchView::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls()) {
    event->ignore();
    return;
  }
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile().trimmed();
    if (path.contains(QLatin1String(".odg"))) fileList_->AppendRow(path);
  }
  // Reported as not performed, so the source never moves or deletes the files.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}
