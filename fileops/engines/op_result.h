// What a file operation's engine returns: success, or the failure and the full DOS path it
// concerns. The codes are those of the file manager's error state, which its commands set
// from a result to show the error box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krilmain {

enum OpCode : int16_t {
  kOpOk = 0,
  kOpNoSpace = -1,  // not enough space to write
  kOpRead = -2,     // can't read
  kOpWrite = -3,    // can't write
  kOpDelete = -4,   // can't delete
  kOpRename = -5,   // can't rename
  kOpMakeDir = -6,  // can't make
  kOpStopped = -7,  // the progress step asked to stop: no failure to report
};

struct OpResult {
  int16_t code = kOpOk;
  std::string name;  // the full DOS path concerned

  bool ok() const { return code == kOpOk; }
  static OpResult Fail(int16_t code, std::string_view name) {
    return {code, std::string(name.substr(0, 255))};
  }
};

}  // namespace krilmain
