// Drives on temporary directories for the file operations, on a fresh headless PC: files
// are set up and checked on the host, the operations run through the DOS services.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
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

// A small tmpfs of its own (disk full, a second file system); empty path when mounting
// is not allowed here.
class Tmpfs {
 public:
  explicit Tmpfs(const std::string& size) {
    char pattern[] = "/tmp/kril-tmpfs-XXXXXX";
    if (!mkdtemp(pattern)) return;
    std::string options = "size=" + size + ",mode=0777";
    if (mount("tmpfs", pattern, "tmpfs", 0, options.c_str()) != 0) {
      rmdir(pattern);
      return;
    }
    path_ = pattern;
  }
  ~Tmpfs() {
    if (path_.empty()) return;
    kril::test::RemoveTree(path_ + "/");
    umount2(path_.c_str(), MNT_DETACH);
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file whose data fails to read after its first 12 KiB: an ext2 image whose indirect
// block points past the end of the device, so reading gives EIO from the kernel.
class BadBlockFile {
 public:
  BadBlockFile() {
    char pattern[] = "/tmp/kril-ext2-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    std::string img = dir_ + "/img", mnt = dir_ + "/m";
    std::string script =
        "set -e; truncate -s 8M " + img + "; mkfs.ext2 -q -F -b 1024 " + img +
        " >/dev/null 2>&1; mkdir " + mnt + "; mount -o loop " + img + " " + mnt +
        "; head -c 65536 /dev/urandom > " + mnt + "/bad.dat; umount " + mnt +
        "; IND=$(debugfs -R 'stat /bad.dat' " + img +
        " 2>/dev/null | grep -o '(IND):[0-9]*' | cut -d: -f2); test -n \"$IND\"; printf "
        "'\\000\\000\\200\\000' | dd of=" +
        img + " bs=1 seek=$((IND*1024)) conv=notrunc 2>/dev/null; mount -o loop " + img + " " + mnt;
    if (std::system(("sh -c \"" + Escape(script) + "\" 2>/dev/null").c_str()) == 0) mounted_ = mnt;
  }
  ~BadBlockFile() {
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
    if (!dir_.empty()) kril::test::RemoveTree(dir_);
  }
  const std::string& mount() const { return mounted_; }

 private:
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
      out += c;
    }
    return out;
  }
  std::string dir_, mounted_;
};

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
    HeadlessTest::TearDown();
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

  std::unique_ptr<kril::test::DriveMap> drives_;
  uint8_t scratch_[kScreenBufferSize] = {};
  uint8_t user_[kScreenBufferSize] = {};
  std::vector<uint8_t> work_ = std::vector<uint8_t>(kWorkBufferSize);
};

}  // namespace fileopstest
