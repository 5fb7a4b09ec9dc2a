// The home folder over a system-wide install: a user who cannot write the programs' folder
// gets a folder of their own with links to the programs and copies of the shipped files.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos/host_path.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::TempDir;

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST(HomeFolder, UserFolderLinksProgramsAndKeepsTheUsersOwnFiles) {
  TempDir root;
  root.Write("install/prog", "#!/bin/sh\n");
  chmod(root.Path("install/prog").c_str(), 0755);
  root.Write("install/KRIL.MNU", "shipped menu\r\n");
  root.Write("install/KRIL.EXT", "shipped associations\r\n");
  root.Write("user/KRIL.EXT", "the user's own\r\n");

  ASSERT_TRUE(dos::PrepareUserHome(root.Path("install"), root.Path("user")));
  EXPECT_EQ(LinkTarget(root.Path("user/prog")), root.Path("install/prog"));
  EXPECT_EQ(root.Read("user/KRIL.MNU"), "shipped menu\r\n");
  EXPECT_EQ(root.Read("user/KRIL.EXT"), "the user's own\r\n");

  // Again after the user edited the menu: nothing of theirs is replaced.
  root.Write("user/KRIL.MNU", "edited\r\n");
  ASSERT_TRUE(dos::PrepareUserHome(root.Path("install"), root.Path("user")));
  EXPECT_EQ(root.Read("user/KRIL.MNU"), "edited\r\n");
  EXPECT_EQ(LinkTarget(root.Path("user/prog")), root.Path("install/prog"));
}

// The real interpreter installed where its user cannot write names its own COMMAND.EXE in
// the user's folder, and the folder holds the links.
TEST(HomeFolder, ReadOnlyInstallGivesEachUserTheirOwnHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the interpreter as another user";
  TempDir root;
  kril::test::CopyHomeFolder(root.Path("install"));
  root.MakeDir("me");
  root.OpenToAll();
  chmod(root.Path("install").c_str(), 0755);  // the user may read, not write
  ASSERT_EQ(chown(root.Path("me").c_str(), 65534, 65534), 0);
  std::string out = root.Path("me/out.txt");
  int code = kril::test::RunAsNobody([&] {
    setenv("HOME", root.Path("me").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("KRIL_HOME");
    unsetenv("KRIL_DRIVES");
    std::string command = root.Path("install/command") + " /C SET > " + out + " 2>&1";
    return std::system(command.c_str()) == 0 ? 0 : 1;
  });
  if (code < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(code, 0) << root.Read("me/out.txt");
  EXPECT_EQ(LinkTarget(root.Path("me/.local/share/kril/command")), root.Path("install/command"));
  std::string env = root.Read("me/out.txt");
  size_t at = env.find("COMSPEC=");
  ASSERT_NE(at, std::string::npos) << env;
  std::string comspec = env.substr(at, env.find('\n', at) - at);
  EXPECT_NE(comspec.find("KRIL\\COMMAND.EXE"), std::string::npos) << comspec;
  std::string installDos;
  ASSERT_EQ(dos::DosPathOf(root.Path("install"), installDos), 0);
  EXPECT_EQ(comspec.find(installDos), std::string::npos) << comspec;
}

// Runs `body` in a child as an unprivileged user id (no account needed) and hands back
// the text it returns; "<no uid>" when privileges cannot be changed.
std::string RunAsUid(uid_t uid, const std::function<std::string()>& body) {
  int out[2];
  if (geteuid() != 0 || pipe(out) != 0) return "<no uid>";
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
    std::string text = body();
    _exit(write(out[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "<no uid>";
}

TEST(HomeFolder, SeedingCopiesOnlyWhatTheBuildShips) {
  TempDir root;
  root.Write("install/prog", "#!/bin/sh\n");
  chmod(root.Path("install/prog").c_str(), 0755);
  root.Write("install/KRIL.MNU", "shipped menu\r\n");
  root.Write("install/kril.lst", "program prog\nfile KRIL.MNU\nfile ../escape\nprogram /bin/sh\n");
  // What an earlier run (root's, say) left in the installed folder.
  for (const char* state :
       {"kril.cfg", "kril.tmp", "kril.sel", "KRIL.PRN", "TEMP.BAT", "kril.tm$", "notes.txt"})
    root.Write(std::string("install/") + state, "root's own");
  root.Write("escape", "outside");

  ASSERT_TRUE(dos::PrepareUserHome(root.Path("install"), root.Path("user")));
  EXPECT_EQ(LinkTarget(root.Path("user/prog")), root.Path("install/prog"));
  EXPECT_EQ(root.Read("user/KRIL.MNU"), "shipped menu\r\n");
  for (const char* absent : {"kril.cfg", "kril.tmp", "kril.sel", "KRIL.PRN", "TEMP.BAT", "kril.tm$",
                             "notes.txt", "escape", "sh", "kril.lst"})
    EXPECT_FALSE(root.Exists(std::string("user/") + absent)) << absent;
  struct stat st;
  ASSERT_EQ(stat(root.Path("user").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // made private

  // A folder of an older build has no list: its plain files stand in, state files never.
  root.Write("old/KRIL.EXT", "old associations");
  root.Write("old/kril.cfg", "root's setup");
  root.Write("old/KRIL.PRN", "root's printout");
  ASSERT_TRUE(dos::PrepareUserHome(root.Path("old"), root.Path("user2")));
  EXPECT_EQ(root.Read("user2/KRIL.EXT"), "old associations");
  EXPECT_FALSE(root.Exists("user2/kril.cfg"));
  EXPECT_FALSE(root.Exists("user2/KRIL.PRN"));
}

// A folder is a home only when it is the user's own and writable by no one else, and an
// installed folder is nobody's home, root's included.
TEST(HomeFolder, AFolderIsAHomeOnlyWhenItIsTheUsersAlone) {
  constexpr uid_t kUser = 4242;
  struct Case {
    const char* what;
    uid_t runAs;
    uid_t owner;       // of the programs' folder
    mode_t mode;       // of the programs' folder
    bool installed;    // the folder's list says "installed"
    const char* kril;  // KRIL_HOME below the fixture ("" unset), made with `krilMode`
    mode_t krilMode;
    mode_t userMode;     // of an existing ~/.local/share/kril (0: none yet)
    const char* expect;  // "program", "kril", "user" or "private"
  } cases[] = {
      {"own private folder", kUser, kUser, 0755, false, "", 0, 0, "program"},
      {"own folder others may write", kUser, kUser, 0775, false, "", 0, 0, "user"},
      {"someone else's open folder", kUser, 0, 0777, false, "", 0, 0, "user"},
      {"an install of one's own", kUser, kUser, 0755, true, "", 0, 0, "user"},
      {"an install run by root", 0, 0, 0755, true, "", 0, 0, "user"},
      {"a private KRIL_HOME", kUser, 0, 0755, false, "mine", 0700, 0, "kril"},
      {"a shared KRIL_HOME is passed over", kUser, 0, 0755, false, "shared", 0777, 0, "user"},
      {"a shared user folder is passed over", kUser, 0, 0755, true, "", 0, 0770, "private"},
  };
  for (const Case& c : cases) {
    TempDir base;
    chmod(base.path().c_str(), 0755);
    std::string program = base.Path("install"), home = base.Path("home");
    base.Write("install/kril.lst", c.installed ? "file KRIL.MNU\ninstalled\n" : "file KRIL.MNU\n");
    base.Write("install/KRIL.MNU", "menu");
    base.MakeDir("home");
    base.MakeDir("tmp");
    for (const char* dir : {"home", "tmp"}) chown(base.Path(dir).c_str(), c.runAs, c.runAs);
    if (c.userMode) {
      base.MakeDir("home/.local/share/kril");
      for (const char* dir : {"home/.local", "home/.local/share", "home/.local/share/kril"})
        chown(base.Path(dir).c_str(), c.runAs, c.runAs);
      chmod(base.Path("home/.local/share/kril").c_str(), c.userMode);
    }
    if (*c.kril) {
      base.MakeDir(c.kril);
      chown(base.Path(c.kril).c_str(), c.runAs, c.runAs);
      chmod(base.Path(c.kril).c_str(), c.krilMode);
    }
    chown(program.c_str(), c.owner, c.owner);
    chmod(program.c_str(), c.mode);
    std::string got = RunAsUid(c.runAs, [&] {
      setenv("HOME", home.c_str(), 1);
      setenv("TMPDIR", base.Path("tmp").c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      if (*c.kril)
        setenv("KRIL_HOME", base.Path(c.kril).c_str(), 1);
      else
        unsetenv("KRIL_HOME");
      return dos::ChooseHomeFolder(program);
    });
    if (got == "<no uid>") GTEST_SKIP() << "cannot change the user id";
    std::string expected = std::string(c.expect) == "program" ? program
                           : std::string(c.expect) == "kril"  ? base.Path(c.kril)
                           : std::string(c.expect) == "user"  ? home + "/.local/share/kril"
                                                              : "";
    if (expected.empty()) {
      EXPECT_EQ(got.rfind(base.Path("tmp/kril-"), 0), 0u) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, expected) << c.what;
    }
    // Whatever was chosen holds the shipped menu, and no home is ever the install.
    if (std::string(c.expect) != "program") {
      EXPECT_NE(got, program) << c.what;
    }
    EXPECT_EQ(base.Read(got.substr(base.path().size() + 1) + "/KRIL.MNU"), "menu") << c.what;
  }
}

// A folder that others may write is passed over before anything is put into it: no link
// to a program, no copy of a shipped file lands where another user could reach it.
TEST(HomeFolder, AFolderPassedOverGetsNothingWritten) {
  struct Case {
    const char* what;
    const char* shared;  // below the fixture
    bool setting;        // named by KRIL_HOME, else the per-user folder
  } cases[] = {
      {"a shared KRIL_HOME", "shared", true},
      {"a shared per-user folder", "home/.local/share/kril", false},
  };
  for (const Case& c : cases) {
    TempDir base;
    chmod(base.path().c_str(), 0755);
    std::string program = base.Path("install"), shared = base.Path(c.shared);
    base.Write("install/prog", "#!/bin/sh\n");
    chmod(base.Path("install/prog").c_str(), 0755);
    base.Write("install/KRIL.MNU", "menu");
    base.Write("install/kril.lst", "program prog\nfile KRIL.MNU\ninstalled\n");
    base.MakeDir(c.shared);
    base.MakeDir("tmp");
    chmod(shared.c_str(), 0777);
    std::string got = RunAsUid(0, [&] {
      setenv("HOME", base.Path("home").c_str(), 1);
      setenv("TMPDIR", base.Path("tmp").c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      if (c.setting)
        setenv("KRIL_HOME", shared.c_str(), 1);
      else
        unsetenv("KRIL_HOME");
      return dos::ChooseHomeFolder(program);
    });
    if (got == "<no uid>") GTEST_SKIP() << "needs root to fork as root";
    EXPECT_NE(got, shared) << c.what;
    struct stat st;
    EXPECT_NE(lstat((shared + "/prog").c_str(), &st), 0) << c.what << ": a link was planted";
    EXPECT_NE(lstat((shared + "/KRIL.MNU").c_str(), &st), 0) << c.what << ": a file was copied";
  }
}

// Root running an installed interpreter writes nothing into the install: its home is its
// own folder, with links to the installed programs.
TEST(HomeFolder, AnInstallRunByRootKeepsRootsStateOutOfIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir root;
  kril::test::CopyHomeFolder(root.Path("install"));
  {
    std::ofstream list(root.Path("install/kril.lst"), std::ios::app);
    list << "installed\n";
  }
  root.MakeDir("roothome");
  std::string out = root.Path("roothome/out.txt");
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", root.Path("roothome").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("KRIL_HOME");
    unsetenv("KRIL_DRIVES");
    std::string command = root.Path("install/command") + " /C SET > " + out + " 2>&1";
    _exit(std::system(command.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << root.Read("roothome/out.txt");
  EXPECT_EQ(LinkTarget(root.Path("roothome/.local/share/kril/command")),
            root.Path("install/command"));
  std::string env = root.Read("roothome/out.txt");
  std::string installDos;
  ASSERT_EQ(dos::DosPathOf(root.Path("install"), installDos), 0);
  size_t at = env.find("COMSPEC=");
  ASSERT_NE(at, std::string::npos) << env;
  EXPECT_EQ(env.substr(at, env.find('\n', at) - at).find(installDos), std::string::npos) << env;
}

}  // namespace
