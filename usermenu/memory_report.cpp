#include "usermenu/memory_report.h"

#include "shell/main_loop.h"
#include "shell/requests.h"
#include "state/config.h"
#include "state/error.h"
#include "usermenu/text_file.h"

void WriteMemoryReportBatch() {
  std::string report = HomeDir + "KRIL.MEM";
  dos::Handle handle = dos::kNoHandle;
  if (!CreateTempBatch(handle)) return;
  // MEM.EXE has no path: the command interpreter finds it through the search path.
  if (!WriteBatchLine(handle, "MEM.EXE/C>" + report) ||
      !WriteBatchLine(handle, HomeDir + "KRILVIEW.EXE " + report)) {
    dos::Close(handle);
    return;
  }
  CloseTempBatch(handle);
}

void MemoryReport() {
  WriteMemoryReportBatch();
  if (ErrorCode != 0) {
    ShowErrorOverScreen();
    return;
  }
  RunDirect(TempBatchName());
}
