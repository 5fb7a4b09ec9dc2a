// Runs the real COMMAND binary of the home folder with drives C: and D: mapped to
// temporary directories (KRIL_DRIVES), starting at C:\, and collects what it writes to
// standard output and standard error, in order.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace command_test {

struct Result {
  std::string out;
  int status = -1;
};

class CommandTest : public ::testing::Test {
 protected:
  // Host path of a file on C: or D:.
  std::string C(const std::string& relative = "") { return drives_.Root('C') + "/" + relative; }
  std::string D(const std::string& relative = "") { return drives_.Root('D') + "/" + relative; }

  void Write(const std::string& hostPath, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    FILE* f = std::fopen(hostPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << hostPath;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string Read(const std::string& hostPath) {
    std::string text;
    if (FILE* f = std::fopen(hostPath.c_str(), "rb")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }
  // A copy of the argument recorder as a host program (executable, any name).
  void Program(const std::string& hostPath) {
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::filesystem::copy_file(ARGREC, hostPath, std::filesystem::copy_options::overwrite_existing);
    chmod(hostPath.c_str(), 0755);
  }

  // COMMAND /C line (or, with interactive, COMMAND reading `input` at its prompt).
  Result Run(const std::string& line, const std::string& input = "", bool interactive = false,
             const std::vector<std::string>& env = {}) {
    std::string drives = "C=" + drives_.Root('C') + ";D=" + drives_.Root('D');
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[1]);
      close(out[0]);
      if (chdir(drives_.Root('C').c_str()) != 0) _exit(99);
      setenv("KRIL_DRIVES", drives.c_str(), 1);
      for (const char* name : {"KRIL_PC_FD", "KRIL_CMDTAIL", "KRIL_CMDTAIL_PID", "COMSPEC"})
        unsetenv(name);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::string program = std::string(KRIL_HOME_DIR) + "/command";
      if (interactive)
        execl(program.c_str(), "command", static_cast<char*>(nullptr));
      else
        execl(program.c_str(), "command", "/C", line.c_str(), static_cast<char*>(nullptr));
      _exit(98);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty()) {
      EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
    }
    close(in[1]);
    Result r;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return r;
  }

  kril::test::DriveMap drives_{"CD"};
};

// The output with CR LF turned into LF, for readable expectations.
inline std::string Lf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace command_test
