// The cached directory tables follow our own changes in place; whatever they did must
// give the same names as a fresh listing of the directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

std::map<std::string, std::string> Listing(const std::string& dosDir) {
  std::map<std::string, std::string> out;
  dos::SearchRec r;
  for (int e = dos::FindFirst(dosDir + "\\*.*", dos::kAnyFile, r); e == dos::kOk;
       e = dos::FindNext(r)) {
    std::string host;
    dos::HostPathOf(dosDir + "\\" + r.name, host);
    out[r.name] = host.substr(host.rfind('/') + 1);
  }
  return out;
}

TEST(DirCache, OwnChangesKeepTheNamesAFreshListingGives) {
  DriveMap drives("CD");
  auto& c = drives.Dir('C');
  auto& d = drives.Dir('D');
  const char* longNames[] = {"Long Name One.txt",     "long name one.txt", "Second Long File.doc",
                             "third one with spaces", "Ünïcode naïve.md",  "x.y.z.txt"};
  for (const char* n : longNames) c.Write(n, "");
  for (const char* n : {"Foo.txt", "FOO.TXT", "A Long Name.txt", "plain.txt"}) d.Write(n, "");
  usleep(100000);                    // past the coarse clock tick of the last change
  std::vector<std::string> sources;  // DOS names on C:, aliases included
  for (auto& [dos, host] : Listing("C:")) sources.push_back(dos);
  std::vector<std::string> plain = {"A.TXT", "B.TXT", "FOO.TXT", "SUB", "PLAIN.TXT", "Z"};

  std::mt19937 random(2026);
  for (int step = 0; step < 300; ++step) {
    auto pick = [&](const std::vector<std::string>& v) { return v[random() % v.size()]; };
    auto current = Listing("D:");
    std::vector<std::string> present;
    for (auto& [dos, host] : current) present.push_back(dos);
    std::string what;
    switch (random() % 6) {
      case 0:
      case 1: {
        std::string name = random() % 2 ? pick(sources) : pick(plain);
        dos::Handle h;
        if (dos::Create("D:\\" + name, 0, h) == dos::kOk) dos::Close(h);
        what = "create " + name;
        break;
      }
      case 2:
        if (!present.empty()) {
          std::string name = pick(present);
          if (dos::Erase("D:\\" + name) != dos::kOk) dos::RmDir("D:\\" + name);
          what = "erase " + name;
        }
        break;
      case 3:
        if (!present.empty()) {
          std::string from = pick(present), to = random() % 2 ? pick(sources) : pick(plain);
          dos::Rename("D:\\" + from, "D:\\" + to);
          what = "rename " + from + " " + to;
        }
        break;
      case 4:
        dos::MkDir("D:\\" + pick(plain));
        what = "mkdir";
        break;
      default:
        what = "list";
        break;
    }
    auto cached = Listing("D:");
    // The same host names in a directory never listed before.
    kril::test::TempDir copy;
    for (auto& [dos, host] : cached) {
      struct stat st;
      ASSERT_EQ(lstat(d.Path(host).c_str(), &st), 0) << host;
      if (S_ISDIR(st.st_mode))
        copy.MakeDir(host);
      else
        copy.Write(host, "");
    }
    drives.Add('E', copy.path());
    auto fresh = Listing("E:");
    ASSERT_EQ(cached, fresh) << "step " << step << ": " << what;
  }
}

TEST(DirCache, FiftyThousandEntriesListedAndFoundEach) {
  DriveMap drives("D");
  kril::test::AddManyEntries(drives.Root('D'), "many", 50000);
  dos::SearchRec r;
  int files = 0, dirs = 0;
  for (int e = dos::FindFirst("D:\\MANY\\*.*", 0x37, r); e == dos::kOk; e = dos::FindNext(r))
    ++(r.attr & dos::kDirectory ? dirs : files);
  EXPECT_EQ(files, 45001);
  EXPECT_EQ(dirs, 5001);  // ".." and ".", then every tenth entry
  uint8_t attr;
  EXPECT_EQ(dos::GetAttr("D:\\MANY\\F49999.DAT", attr), dos::kOk);
  EXPECT_EQ(dos::GetAttr("D:\\MANY\\D49990", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory);
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\MANY\\NEW.DAT", 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_EQ(dos::FindFirst("D:\\MANY\\NEW.DAT", 0, r), dos::kOk);
}

}  // namespace
