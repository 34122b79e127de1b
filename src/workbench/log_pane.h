#pragma once
// The log pane: one coloured, bold line per event of a job. An appended line always lands at the end,
// whatever the user has selected. A view that showed the end before an append shows the end after it
// (also once a deferred layout has grown the document); a view scrolled elsewhere moves down by the
// lines added. Appending costs the same for the first line and the hundred-thousandth: nothing walks
// the whole document.

#include <QTextEdit>

#include "salvage/job_surface.h"

class LogPane : public QTextEdit {
  Q_OBJECT
 public:
  explicit LogPane(QWidget* parent = nullptr);

  void SetLogText(const QString& text);
  void AppendLogLine(const QString& text, Colour colour);
  // True when the last line is in view.
  bool ShowsEnd() const;

 private:
  void KeepEndInView(int oldMaximum);

  bool followEnd_ = true;
  int lastMaximum_ = 0;
};

QColor ColourFromColorref(Colour colour);
