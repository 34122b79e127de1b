#pragma once
// What the workbench needs from the frame around it. The frame lives in a higher layer, so the view
// reaches it only through this interface: the processing flag, the status bar's message pane, the one
// message-box function and the close handling.

#include <QString>

#include "salvage/job_surface.h"

class QWidget;

class WorkbenchHost {
 public:
  virtual ~WorkbenchHost() = default;
  virtual MainFrameSurface& Frame() = 0;
  virtual void ShowStatusText(const QString& text) = 0;
  // Shows a message (simple HTML mark-up allowed) with the caption "Odrevo"; returns the button.
  virtual int ShowMessage(QWidget* owner, const QString& text, int style) = 0;
  // The frame's close handling: asks, refuses while a job runs, clears the working folder.
  virtual void RequestClose() = 0;
  // The frame's flags-driven menu and toolbar states follow the view's availability flags.
  virtual void AvailabilityChanged() = 0;
};
