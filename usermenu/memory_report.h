// The memory report (Alt-Y): a TEMP.BAT that runs MEM and shows its output in the viewer.
#pragma once

// Writes TEMP.BAT; a failure leaves ErrorCode set.
void WriteMemoryReportBatch();
// The Alt-Y command: writes TEMP.BAT and hands it to the launcher, or shows the error box.
void MemoryReport();
