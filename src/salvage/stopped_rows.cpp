/*
 * Takes the rows in list order, `rowCount` itself excluded; when `firstRow` is at or past it,
 * nothing is logged and no mark changes.
 */
#include "salvage/stopped_rows.h"

#include "salvage/job_surface.h"

void LogStoppedRows(WorkbenchSurface& workbench, int firstRow, int rowCount, const std::wstring& stopPhrase,
                    const std::wstring& notDonePhrase) {
  for (int row = firstRow; row < rowCount; ++row) {
    const std::wstring path = workbench.FileRowText(row);
    workbench.AppendLogLine(path + stopPhrase, kBlack);
    workbench.AppendLogLine(path + notDonePhrase, kRed);
    workbench.AppendLogLine(kSeparatorLine, kBlack);
    workbench.SetRepairedMark(row, 0);
  }
}
