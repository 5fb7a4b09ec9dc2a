// The processes of the host's session: the child on the pty starts a session of its own,
// and every program it runs (each job in a process group of its own) stays in it. When the
// host is told to stop, it ends them all, not just its child, so a program that ignores
// the hang-up cannot outlive the host.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace host {

// The process groups that hold a live (not yet ended) process of the session.
std::vector<pid_t> SessionGroups(pid_t session);

// Sends `signal` to every process group of the session.
void SignalSession(pid_t session, int signal);

// Hangs up every process group of the session, waits up to `grace` for them to end and
// kills what is left.
void EndSession(pid_t session, std::chrono::milliseconds grace);

}  // namespace host
