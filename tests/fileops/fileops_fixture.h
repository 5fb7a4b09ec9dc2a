// Drives on temporary directories for the file operations, on a fresh headless PC: files
// are set up and checked on the host, the operations run through the DOS services.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/fault_drive.h"
#include "tests/console/headless_fixture.h"
#include "tests/support/test_support.h"

namespace fileopstest {

// FNV-1a: the content hash the checks compare.
inline uint64_t Hash(const std::string& data) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A pattern of `size` bytes that differs from file to file.
inline std::string Data(size_t size, unsigned seed = 1) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

// The name of file number `i` of a many-file test: "f%03d.dat" and the like.
inline std::string Numbered(const char* format, int i) {
  char text[32];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

// What DOS reports about one entry.
struct DosInfo {
  bool found = false;
  uint8_t attr = 0;
  uint32_t time = 0;
  uint64_t size = 0;
};

inline DosInfo Info(const std::string& dosPath) {
  DosInfo info;
  dos::SearchRec rec;
  if (dos::FindFirst(dosPath, 0x37, rec) == dos::kOk) {
    info = {true, rec.attr, rec.time, rec.size};
  }
  dos::FindClose(rec);
  return info;
}

class FileopsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    drives_ = std::make_unique<kril::test::DriveMap>("C");
    ScratchScreen = scratch_;
    UserScreen = user_;
    WorkBuffer = work_.data();
  }
  void TearDown() override {
    drives_.reset();
    faultDirs_.clear();
    HeadlessTest::TearDown();
  }

  // A drive of its own at `letter` on a fresh directory, with the faults given (a small
  // disk, a read error at an offset, a directory that cannot be listed) and a file system
  // of its own (moves to and from it copy and erase): the full disks, bad sectors and
  // second file systems of the fault tests, on every machine. Its host path.
  std::string FaultyDrive(char letter, dos::Faults faults = {}) {
    faults.ownFileSystem = true;
    faultDirs_.push_back(std::make_unique<kril::test::TempDir>());
    std::string root = faultDirs_.back()->path();
    Map(letter, root);
    dos::MountDrive(letter, std::make_shared<dos::FaultDrive>(root, faults));
    return root;
  }
  static void WriteHostFile(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
  }
  static dos::Faults Capacity(int64_t bytes) {
    dos::Faults faults;
    faults.capacity = bytes;
    return faults;
  }
  // Reads of the file of that host name fail from `offset` on.
  static dos::Faults ReadErrorAt(int64_t offset, const std::string& name) {
    dos::Faults faults;
    faults.readErrorAt = offset;
    faults.readErrorName = name;
    return faults;
  }

  // Host path of a path relative to drive C:'s directory.
  std::string Host(const std::string& relative) const {
    return drives_->Root('C') + "/" + relative;
  }
  void Write(const std::string& relative, const std::string& content) const {
    drives_->Dir('C').Write(relative, content);
  }
  std::string Read(const std::string& relative) const { return drives_->Dir('C').Read(relative); }
  bool Exists(const std::string& relative) const { return drives_->Dir('C').Exists(relative); }
  void MakeDir(const std::string& relative) const { drives_->Dir('C').MakeDir(relative); }
  void Link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(symlink(target.c_str(), Host(relative).c_str()), 0) << relative;
  }
  // Host names in a directory of C: (dot entries left out), sorted.
  std::vector<std::string> Listing(const std::string& relative) const;
  void Map(char letter, const std::string& hostDir) { drives_->Add(letter, hostDir); }

  std::vector<std::unique_ptr<kril::test::TempDir>> faultDirs_;
  std::unique_ptr<kril::test::DriveMap> drives_;
  uint8_t scratch_[kScreenBufferSize] = {};
  uint8_t user_[kScreenBufferSize] = {};
  std::vector<uint8_t> work_ = std::vector<uint8_t>(kWorkBufferSize);
};

}  // namespace fileopstest
