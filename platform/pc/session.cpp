#include "platform/pc/session.h"

#include "platform/pc/pc.h"

namespace pc {

// First form: attach to the inherited PC memory, nothing more. The console host replaces
// this with the keyboard registration and the ordering handshake.
bool BeginConsoleProgram() {
  return Memory() != nullptr || AttachInherited();
}
void EndConsoleProgram() {}

}  // namespace pc
