/*
 * Keeps one shared error code and name; SetError cuts names to 255 characters.
 */
#include "state/error.h"

namespace krilmain {

int16_t ErrorCode = 0;
std::string ErrorName;

void SetError(int16_t code, std::string_view name) {
  ErrorCode = code;
  ErrorName.assign(name.substr(0, 255));
}

void ClearError() {
  ErrorCode = 0;
  ErrorName.clear();
}

}  // namespace krilmain
