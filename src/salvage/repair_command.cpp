/*
 * Clears what the last run left on show and locks file commands and selection, until FinishRepair
 * unlocks them.
 */
#include "salvage/repair_job.h"

void PrepareRepair(JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  workbench.ClearWorkingFolder();
  workbench.SetListReplace();
  workbench.ShowPreview(L"", kPreviewEmpty);
  workbench.ShowInstruction(L"Please wait while .odg file(s) are Repairing....", {{19, 11}});
  workbench.EnableFileCommands(false);
  workbench.EnableStopButton(true);
  workbench.ShowStopButton(true);
  workbench.SetSelectAllowed(false);
  // Must be set before the job runs: RepairRow returns Stopped for a row when it finds the flag
  // clear.
  params.mainFrame->SetProcessing(true);
  workbench.ShowPreview(L"", kPreviewRepairing);
  workbench.SetLogText(L"");
  workbench.SetProgressPosition(ProgressBar::File, 0);
  workbench.SetProgressPosition(ProgressBar::Total, 0);
}
