#pragma once
// The list of damaged files: one row per file, its text the full path, its data the repaired mark.
// Several rows can be selected. A left click, and every key press and its release, asks the view for
// the preview of the row acted on; hovering a row puts its path into the status bar. A key released
// here that was pressed elsewhere (the Enter that closed a dialog) asks nothing.

#include <QSet>
#include <QTreeWidget>

class FileList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit FileList(QWidget* parent = nullptr);

  int RowCount() const { return topLevelItemCount(); }
  QString RowText(int row) const;
  int RepairedMark(int row) const;
  void SetRepairedMark(int row, int mark);
  void AppendRow(const QString& path);
  // The rows currently selected, lowest index first.
  QList<int> SelectedRows() const;
  // The background picture, stretched to `size` and tiled from the top-left corner.
  void SetWatermark(const QPixmap& picture, QSize size);

 signals:
  void PreviewRequested(int row);
  void RowHovered(const QString& text);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void RequestPreviewOfCurrentRow();
  QIcon rowIcon_;
  QSet<int> keysDown_;
};
