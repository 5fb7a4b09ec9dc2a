/*
 * Finds the process groups of a session by scanning /proc and signals each group as a whole. No
 * list is kept between calls: SessionGroups reads /proc afresh, so a job started or ended in the
 * meantime shows up in the next scan. EndSession builds on this, going from the hang-up through
 * repeated scans to SIGKILL.
 */
#include "platform/host/session_groups.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace host {

namespace {

constexpr std::chrono::milliseconds kLookAgain{20};

// Process group, session and state from /proc/<pid>/stat; false when it is gone.
bool ReadStat(const char* pid, pid_t& group, pid_t& session, char& state) {
  char path[64], text[512];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // The name may hold blanks and parentheses: the fields go on after the last ')'.
  const char* end = std::strrchr(text, ')');
  if (!end) return false;
  int parent, g, s;
  if (std::sscanf(end + 1, " %c %d %d %d", &state, &parent, &g, &s) != 4) return false;
  group = g;
  session = s;
  return true;
}

}  // namespace

std::vector<pid_t> SessionGroups(pid_t session) {
  std::vector<pid_t> groups;
  DIR* proc = opendir("/proc");
  if (!proc) return groups;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    pid_t group, owner;
    char state;
    // A process may end between readdir and the read of its stat file; it is then passed over like
    // one of another session.
    if (!ReadStat(entry->d_name, group, owner, state)) continue;
    // A zombie keeps its /proc entry until it is reaped. Counting it would make EndSession wait
    // out the whole grace for a process that has already ended.
    if (owner != session || state == 'Z' || state == 'X') continue;
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  closedir(proc);
  return groups;
}

void SignalSession(pid_t session, int signal) {
  for (pid_t group : SessionGroups(session)) {
    kill(-group, signal);
    // A stopped job must run to see its hang-up.
    if (signal == SIGHUP) kill(-group, SIGCONT);
  }
}

void EndSession(pid_t session, std::chrono::milliseconds grace) {
  if (SessionGroups(session).empty()) return;
  SignalSession(session, SIGHUP);
  auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (SessionGroups(session).empty()) return;
    std::this_thread::sleep_for(kLookAgain);
  }
  // This scans again, so a group formed during the grace is killed too.
  SignalSession(session, SIGKILL);
}

}  // namespace host
