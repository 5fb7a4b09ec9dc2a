// One fuzz input through every reader of a command line: the line parser, the command
// word, batch parameters, %-expansion and the host argument split. Checks the invariants
// that hold for any input; returns false when one breaks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace command_test {

bool FuzzCommandLine(const uint8_t* data, size_t size);

}  // namespace command_test
