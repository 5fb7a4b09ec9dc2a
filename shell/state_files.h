// KRIL.CFG (the saved setup) and KRIL.TMP (the working state between passes): each is one
// Config record of exactly 2003 bytes. Failures leave the shared error state set for the
// error box: ReadError or WriteError with the file's full name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "state/config.h"
#include "state/whole_file.h"

namespace krilmain {

std::string ConfigFileName();  // HomeDir + "KRIL.CFG"
std::string StateFileName();   // HomeDir + "KRIL.TMP"

void ReadConfigFile(Config& record);
void ReadStateFile(Config& record);
// Takes both panels' current directories into the record first.
void WriteStateFile(Config& record);
// With saveDirs the panels' directories go into the record and the file carries no history.
void WriteConfigFile(Config& record, bool saveDirs);
// The defaults into the record (mouse position and history strings left alone), written
// to KRIL.CFG.
void CreateDefaultConfig();

// A record as read from a file made sane: string lengths cut to their maxima, HistoryCount
// at most 16, ActivePanel 0 or 1, SortMode 0..3 (else extension order), flags 0 or 1,
// the mouse inside an 80 x 50 screen, directories ending in a backslash.
void SanitizeConfig(Config& record);

// Reads exactly one record; a shorter file is a read fault. Returns a DOS error.
int ReadRecordFile(std::string_view path, Config& record);

}  // namespace krilmain
