// The memory report (Alt-Y): a TEMP.BAT that runs MEM and shows its output in the viewer.
#pragma once

namespace krilmain {

// Writes TEMP.BAT; a failure leaves ErrorCode set.
void WriteMemoryReportBatch();

}  // namespace krilmain
