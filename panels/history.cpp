#include "panels/history.h"

#include <algorithm>

#include "state/config.h"

namespace krilmain {

int HistoryIndex = -1;

namespace {

// Compared as it would be stored, so a long command run twice is still stored once.
std::string_view Stored(std::string_view command) {
  return command.substr(0, kHistoryLineMax);
}

}  // namespace

bool DiffersFromNewest(std::string_view command) {
  if (Cfg.HistoryCount == 0) return true;
  return Cfg.History[Cfg.HistoryCount - 1].View() != Stored(command);
}

void AddToHistory(std::string_view command) {
  if (!DiffersFromNewest(command)) return;
  if (Cfg.HistoryCount < kHistoryMax) {
    Cfg.History[Cfg.HistoryCount].Set(Stored(command));
    ++Cfg.HistoryCount;
    return;
  }
  for (int k = 1; k < kHistoryMax; ++k) Cfg.History[k - 1] = Cfg.History[k];
  Cfg.History[kHistoryMax - 1].Set(Stored(command));
}

void ClampHistoryIndex() {
  HistoryIndex = std::clamp(HistoryIndex, 0, std::max(Cfg.HistoryCount - 1, 0));
}

std::string RecallOlder() {
  if (Cfg.HistoryCount == 0) return {};
  ClampHistoryIndex();
  std::string line = Cfg.History[HistoryIndex].Str();
  if (HistoryIndex > 0) --HistoryIndex;
  return line;
}

// Not the mirror of RecallOlder: after Ctrl-E has shown entry k and stepped to k - 1,
// Ctrl-X shows entry k again.
std::string RecallNewer() {
  if (Cfg.HistoryCount == 0) return {};
  ClampHistoryIndex();
  if (HistoryIndex + 1 >= Cfg.HistoryCount) return {};
  ++HistoryIndex;
  return Cfg.History[HistoryIndex].Str();
}

}  // namespace krilmain
