// The programs started by hand from a shell, on a terminal of their own: what they print
// reaches that terminal, and options that only print leave the terminal alone.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome {
  std::string output;
  int exitCode = -1;
};

// Runs a program of the home folder on a fresh pty, outside any KRIL, until it ends.
Outcome OnATerminal(const std::string& program, const std::vector<std::string>& args) {
  std::string path = std::string(KRIL_HOME_DIR) + "/" + program;
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    unsetenv("KRIL_PC_FD");
    unsetenv("KRIL_HOST_PROGRAM");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  Outcome run;
  if (pid < 0) return run;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ByHand, ProgramsSayWhatTheyHaveToSayOnTheUsersTerminal) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* expected;
    int exitCode;
  };
  const Case cases[] = {
      {"krilmain", {}, "Wrong execute!!!", 1},
      {"krilmain", {"4096", "82", "C:\\KRIL\\"}, "Wrong execute!!!", 1},
      {"kril", {"--help"}, "Usage: kril [DIRECTORY] [SWITCH]", 0},
      {"kril", {"--version"}, "kril 4.01", 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.program) + (test.args.empty() ? "" : " " + test.args[0]));
    Outcome run = OnATerminal(test.program, test.args);
    EXPECT_EQ(run.exitCode, test.exitCode);
    EXPECT_NE(run.output.find(test.expected), std::string::npos) << run.output;
    // Nothing but text: no alternate screen, no modes set, nothing to restore.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  }
}

}  // namespace
