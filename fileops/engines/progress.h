// Progress of a file operation, shared by the engines (which count) and their callers
// (which draw). An engine adds to `done` as it works and calls Step after every unit of
// work; the caller's step keeps a display going and may ask the engine to stop.
#pragma once

#include <cstdint>

namespace krilmain {

struct OpProgress {
  int64_t total = 0;
  int64_t done = 0;
  // Called after every copied block, before every removed file (or chunk of files removed
  // together) and after every printed line, with `user`; returning false asks the engine to stop at
  // the next point where it can without leaving anything half done. Null for no display (tests,
  // benchmarks).
  bool (*step)(const OpProgress& progress, void* user) = nullptr;
  void* user = nullptr;
  bool stopped = false;  // a step asked to stop
};

// False once a step has asked to stop.
inline bool Step(OpProgress& progress) {
  if (progress.step && !progress.step(progress, progress.user)) progress.stopped = true;
  return !progress.stopped;
}

}  // namespace krilmain
