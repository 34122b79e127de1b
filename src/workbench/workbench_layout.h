#pragma once
// Where every control of the workbench goes for a given client size: a pure function, so the pixel
// rules can be checked without a window.

#include <QRect>
#include <QSize>

// A rectangle as the layout rules state it: right and bottom lie just past the last pixel.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  QRect ToRect() const { return QRect(left, top, right - left, bottom - top); }
  bool operator==(const Box&) const = default;
};

// Which progress rows are visible below the log pane.
enum class ProgressRows { None, Both, TotalOnly };

struct WorkbenchLayout {
  Box selectButton, removeButton, repairButton;
  Box previewLabel;
  Box fileList;
  QSize watermarkSize;  // the file list's background picture, stretched to this size
  Box previewPane;
  Box destinationLabel, destinationField, browseButton, saveButton, mediaCheck;
  Box logPane;
  Box fileProgressLabel, fileProgressBar;    // meaningful only with ProgressRows::Both
  Box totalProgressLabel, totalProgressBar;  // meaningful unless ProgressRows::None
  Box stopButton, exitButton;
  Box instruction;
};

WorkbenchLayout ComputeWorkbenchLayout(QSize client, ProgressRows rows);
