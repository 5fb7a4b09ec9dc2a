// Ctrl-C on the terminal stops the program the interpreter runs, and neither the
// interpreter nor its caller (the launcher's place, here a probe calling load-and-
// execute): the job owns the terminal's foreground while it runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/command/command_fixture.h"

namespace {

using command_test::CommandTest;

TEST_F(CommandTest, CtrlCStopsTheProgramAndNotItsCallers) {
  Write(C("slow.bat"), "@ECHO OFF\r\nECHO started\r\nsleep 30\r\nECHO not reached\r\n");
  std::string drives =
      "C=" + drives_.Root('C') + ";D=" + drives_.Root('D') + ";E=" + std::string(KRIL_HOME_DIR);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(drives_.Root('C').c_str()) != 0) _exit(99);
    setenv("KRIL_DRIVES", drives.c_str(), 1);
    for (const char* name : {"KRIL_PC_FD", "KRIL_CMDTAIL", "KRIL_CMDTAIL_PID"}) unsetenv(name);
    execl(EXEC_PROBE, "probe", "E:\\COMMAND.EXE", "/C C:\\SLOW.BAT", static_cast<char*>(nullptr));
    _exit(98);
  }
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool sent = false;
  while (out.find("probe alive") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[512];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, size_t(n));
    }
    if (!sent && out.find("started") != std::string::npos) {
      usleep(300 * 1000);  // let sleep start and take the terminal
      ASSERT_EQ(write(master, "\x03", 1), 1);
      sent = true;
    }
  }
  // The probe outlives the interrupt, and so does the interpreter, which ends the batch.
  std::string tail = out.substr(0, out.find('\n', out.find("probe alive")));
  EXPECT_NE(out.find("^C"), std::string::npos) << out;
  EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
  EXPECT_NE(out.find("probe alive: error 0, exit code 130"), std::string::npos) << out;
  int status = 0;
  if (out.find("probe alive") == std::string::npos) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  close(master);
}

}  // namespace
