// Progress of a file operation, shared by the engines (which count) and the commands
// (which draw). An engine adds to `done` as it works and calls Step after every unit of
// work; the command's step keeps the clock and the bar going. Engines never draw.
#pragma once

#include <cstdint>

namespace krilmain {

struct OpProgress {
  int64_t total = 0;
  int64_t done = 0;
  // Called after every copied block, before every removed file and after every printed
  // line; null for no display (tests, benchmarks).
  void (*step)(const OpProgress& progress) = nullptr;
};

inline void Step(const OpProgress& progress) {
  if (progress.step) progress.step(progress);
}

// The step of the commands: DrawClock, then ShowProgress(done, total).
void ShowStep(const OpProgress& progress);

}  // namespace krilmain
