// Saving safely: through symbolic links the final target is replaced whole and the links
// stay links; a failed write leaves the old file as it was; a file one may write in a
// folder one may not is written in place.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dos/fault_drive.h"
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process (for limits that must not touch the test); its exit code,
// or -1 when it did not exit.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One editor run in this process (the child's): "X" typed at the start, F2; 0 when the
// screen then shows `message` (or no message is looked for).
int EditAndSave(const std::string& dosName, const std::string& message,
                const std::function<void()>& mount = {}) {
  hl::Start();
  if (mount) mount();
  dos::SetCurrentDrive(4);
  hl::Text("X");
  hl::Key(0, kb::kF2 >> 8);
  std::string arg = dosName;
  char* argv[] = {const_cast<char*>("KRILEDIT"), arg.data(), nullptr};
  try {
    kriledit::EditorMain(2, argv);
  } catch (const hl::ScriptEnded&) {
  }
  if (message.empty()) return 0;
  for (const std::string& row : hl::Screen())
    if (row.find(message) != std::string::npos) return 0;
  return 1;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

TEST_F(EditorTest, SavingThroughLinksReplacesTheFinalTargetWhole) {
  kril::test::TempDir outside;  // a folder no drive maps
  struct Case {
    const char* what;
    std::string target;                                      // host path of the real file
    std::vector<std::pair<std::string, std::string>> links;  // link (relative to E:), text
  };
  const Case cases[] = {
      {"a link beside its target", dir_ + "/real.txt", {{"link.txt", "real.txt"}}},
      {"a chain of links into another folder",
       dir_ + "/other/real.txt",
       {{"link.txt", "sub/next"}, {"sub/next", "../other/real.txt"}}},
      {"a link to a file outside every drive",
       outside.path() + "/real.txt",
       {{"link.txt", outside.path() + "/real.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove_all(dir_ + "/sub");
    fs::remove_all(dir_ + "/other");
    fs::remove(dir_ + "/link.txt");
    fs::remove(dir_ + "/real.txt");
    fs::create_directories(dir_ + "/sub");
    fs::create_directories(dir_ + "/other");
    WriteHost(c.target, "old\r\n");
    chmod(c.target.c_str(), 0640);
    for (const auto& [link, text] : c.links)
      ASSERT_EQ(symlink(text.c_str(), (dir_ + "/" + link).c_str()), 0);
    ino_t before = InodeOf(c.target);
    std::vector<std::string> targetDir = Names(fs::path(c.target).parent_path());

    Type("X");
    Key(kb::kF2);
    Run({"E:\\LINK.TXT"});
    EXPECT_EQ(ReadHost(c.target), "Xold\r\n");
    EXPECT_NE(InodeOf(c.target), before) << "rewritten in place, not replaced";
    struct stat st {};
    ASSERT_EQ(stat(c.target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    for (const auto& [link, text] : c.links) {
      std::error_code ec;
      EXPECT_EQ(fs::read_symlink(dir_ + "/" + link, ec).string(), text) << link;
    }
    EXPECT_EQ(Names(fs::path(c.target).parent_path()), targetDir) << "a temporary was left";
  }
}

// The write of the new text stops half-way: a file size limit stands for a full disk (the
// write fails, the editor says so) or, with its signal left to kill, for a kill during
// the write. Either way the old file, plain or behind a link, keeps every byte, and no
// temporary file is left beside it.
TEST_F(EditorTest, AWriteStoppedHalfWayLeavesTheOldFileWhole) {
  const std::string big(1 << 20, 'o');
  struct Case {
    const char* what;
    bool viaLink, killed;
  };
  const Case cases[] = {
      {"disk full, plain file", false, false},
      {"disk full, through a link", true, false},
      {"killed, plain file", false, true},
      {"killed, through a link", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ + "/link.txt");
    Write("real.txt", big);
    if (c.viaLink) {
      ASSERT_EQ(symlink("real.txt", (dir_ + "/link.txt").c_str()), 0);
    }
    std::string name = c.viaLink ? "E:\\LINK.TXT" : "E:\\REAL.TXT";
    int status = InChild([&] {
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      if (!c.killed) signal(SIGXFSZ, SIG_IGN);
      rlimit limit{512 * 1024, 512 * 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      return EditAndSave(name, "Error writing file " + name + ".");
    });
    EXPECT_EQ(status, c.killed ? -1 : 0) << (c.killed ? "not killed" : "no write error shown");
    EXPECT_EQ(Read("real.txt"), big);
    EXPECT_EQ(Names(dir_).size(), c.viaLink ? 2u : 1u) << "a temporary was left";
  }
}

// No temporary file can be made in the folder, so the file is rewritten in place: only
// when the free space holds the whole new text, else the old text stays untouched.
TEST_F(EditorTest, AWritableFileInAnUnwritableFolderIsSavedInPlace) {
  struct Case {
    const char* what;
    int64_t capacity;     // of the drive's disk; -1: the host's
    const char* message;  // "": none looked for
    const char* after;
  };
  const Case cases[] = {
      {"room for the text", -1, "", "Xold\r\n"},
      {"no room for the text", 3, "Error writing file E:\\RO\\F.TXT.", "old\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ + "/ro");
    drives_.Dir('E').OpenToAll();
    drives_.Dir('E').MakeDir("ro");
    Write("ro/f.txt", "old\r\n");
    chmod((dir_ + "/ro/f.txt").c_str(), 0666);
    chmod((dir_ + "/ro").c_str(), 0755);
    ino_t before = InodeOf(dir_ + "/ro/f.txt");
    std::string root = dir_;
    int status = kril::test::RunAsNobody([&] {
      return EditAndSave("E:\\RO\\F.TXT", c.message, [&] {
        if (c.capacity < 0) return;
        dos::Faults faults;
        faults.capacity = c.capacity;
        dos::MountDrive('E', std::make_shared<dos::FaultDrive>(root, faults));
      });
    });
    if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
    EXPECT_EQ(status, 0) << "no error shown";
    EXPECT_EQ(Read("ro/f.txt"), c.after);
    EXPECT_EQ(InodeOf(dir_ + "/ro/f.txt"), before);
    EXPECT_EQ(Names(dir_ + "/ro"), std::vector<std::string>{"f.txt"});
  }
}

}  // namespace
}  // namespace editor_test
