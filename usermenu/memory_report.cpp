#include "usermenu/memory_report.h"

#include "state/config.h"
#include "state/error.h"
#include "usermenu/text_file.h"

namespace krilmain {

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

}  // namespace krilmain
