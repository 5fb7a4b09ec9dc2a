// Ctrl-F9: the file under the cursor printed as text on LPT1, line by line, with the
// paper-out question when the printer refuses a line.
#pragma once

#include <string_view>

#include "fileops/engines/progress.h"

namespace krilmain {

// The printer channel, opened at program entry in raw mode and never closed.
extern int PrinterChannel;
void OpenPrinterChannel();

void PrintFile();

// Prints dir + name: each line (up to a CR, a lone LF or Ctrl-Z; at most 255 characters)
// followed by CR LF. When a write fails, `paperOut` decides: true sends the line again,
// false stops without an error. done grows by each line's length + 2. ReadError when the
// file cannot be read.
void SendFileToPrinter(std::string_view dir, std::string_view name, OpProgress& progress,
                       bool (*paperOut)());

// Drawn inside the printing box (rows 12 and 13): true for Continue, false for Stop.
bool PaperOutPrompt();

}  // namespace krilmain
