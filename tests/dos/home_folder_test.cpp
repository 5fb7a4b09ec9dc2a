// The home folder over a system-wide install: a user who cannot write the programs' folder
// gets a folder of their own with links to the programs and copies of the shipped files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace
