// The program's shared error state. A file operation sets both values when it starts or at
// its first failure and returns; its caller brings the panels up to date and then shows
// ErrorBox (dialogs/error_box.h) over a saved copy of the screen. The main loop clears
// ErrorCode at the start of every turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krilmain {

enum ErrorCodes : int16_t {
  kNoError = 0,
  NoSpaceError = -1,
  ReadError = -2,
  WriteError = -3,
  DeleteError = -4,
  RenameError = -5,
  MakeDirError = -6,
};

extern int16_t ErrorCode;
extern std::string ErrorName;  // the full path concerned, up to 255 characters

void SetError(int16_t code, std::string_view name);
void ClearError();  // program entry and every main-loop turn

}  // namespace krilmain
