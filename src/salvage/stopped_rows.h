#pragma once
// What a stop leaves in the log: every row from `firstRow` on gets its stop line (black), its not-done
// line (red) and the separator, and loses its repaired mark, so it must be repaired again.

#include <string>

class WorkbenchSurface;

void LogStoppedRows(WorkbenchSurface& workbench, int firstRow, int rowCount, const std::wstring& stopPhrase,
                    const std::wstring& notDonePhrase);
