#include "usermenu/memory_report.h"

// Not built yet: TEMP.BAT is not written.
void WriteMemoryReportBatch() {}
void MemoryReport() {}
