#pragma once
// The log pane: one coloured, bold line per event of a job. An appended line always lands at the end,
// whatever the user has selected, and the view moves down by the lines it added. Appending costs the
// same for the first line and the hundred-thousandth: nothing walks the whole document.

#include <QTextEdit>

#include "salvage/job_surface.h"

class LogPane : public QTextEdit {
  Q_OBJECT
 public:
  explicit LogPane(QWidget* parent = nullptr);

  void SetLogText(const QString& text);
  void AppendLogLine(const QString& text, Colour colour);
};

QColor ColourFromColorref(Colour colour);
