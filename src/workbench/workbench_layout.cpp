/*
 * Computes where the controls go from the client size and from which progress rows are shown. The
 * upper controls hang from fixed offsets, the rest from a line just below mid-height or from the
 * bottom edge, and the log pane gives up height to the progress rows. Nothing is clamped: below a
 * width of 585 the destination field's right edge falls left of its left edge.
 */
#include "workbench/workbench_layout.h"

namespace {

// The two rows of label and bar under the log pane start at `top`, 23 pixels apart.
void PlaceProgressRow(Box& label, Box& bar, int top, int cx) {
  label = {10, top, 160, top + 18};
  bar = {165, top, cx - 10, top + 13};
}

}  // namespace

WorkbenchLayout ComputeWorkbenchLayout(QSize client, ProgressRows rows) {
  const int cx = client.width();
  const int cy = client.height();
  WorkbenchLayout l;
  l.selectButton = {10, 80, 110, 108};
  l.removeButton = {115, 80, 215, 108};
  l.repairButton = {220, 80, 320, 108};
  l.previewLabel = {cx - 210, 95, cx - 120, 111};

  // At a height of 600 this is 325, so the destination row runs from 330 to 356 and the log pane
  // starts at 361.
  const int middle = cy / 2 + 25;
  l.fileList = {10, 113, cx - 220, middle};
  l.watermarkSize = QSize(cx - 230, middle - 98);
  l.previewPane = {cx - 210, 113, cx - 10, middle};

  const int rowTop = middle + 5;
  const int rowBottom = rowTop + 26;
  l.destinationLabel = {10, rowTop, 300, rowBottom};
  l.destinationField = {305, rowTop + 2, cx - 280, rowBottom - 2};
  l.browseButton = {cx - 275, rowTop, cx - 225, rowBottom};
  l.saveButton = {cx - 220, rowTop, cx - 150, rowBottom};
  l.mediaCheck = {cx - 145, rowTop, cx - 10, rowBottom};

  const int logTop = rowBottom + 5;
  switch (rows) {
    case ProgressRows::None:
      l.logPane = {10, logTop, cx - 10, cy - 70};
      break;
    case ProgressRows::Both: {
      // At a height of 600 the pane ends at 495 and the rows start at 500 and 523.
      const int end = cy - 105;
      l.logPane = {10, logTop, cx - 10, end};
      PlaceProgressRow(l.fileProgressLabel, l.fileProgressBar, end + 5, cx);
      PlaceProgressRow(l.totalProgressLabel, l.totalProgressBar, end + 28, cx);
      break;
    }
    case ProgressRows::TotalOnly: {
      const int end = cy - 90;
      l.logPane = {10, logTop, cx - 10, end};
      PlaceProgressRow(l.totalProgressLabel, l.totalProgressBar, end + 5, cx);
      break;
    }
  }

  l.stopButton = {cx - 130, cy - 40, cx - 70, cy - 10};
  l.exitButton = {cx - 65, cy - 40, cx - 10, cy - 10};
  l.instruction = {75, cy - 50, 385, cy - 5};
  return l;
}
