// Scrolling through files that cross the 32768-byte window: every key must show exactly
// the lines a plain split of the file gives, going down and coming back up.
#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "tests/viewer/viewer_fixture.h"

namespace viewer_test {
namespace {

// The lines of a text, split independently of the viewer: at every LF, the CRs before it
// (or before the end of the file) dropped, no line after a final LF.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 80));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> PageAt(const std::vector<std::string>& lines, size_t top) {
  std::vector<std::string> page(lines.begin() + static_cast<ptrdiff_t>(top),
                                lines.begin() + static_cast<ptrdiff_t>(top + 23));
  for (std::string& row : page) row = RowOf(row);
  return page;
}

// Lines of 0 to 300 bytes ending in LF, CR LF or CR CR LF, with a CR here and there inside.
std::string RandomText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  const char* ends[] = {"\n", "\r\n", "\r\r\n"};
  while (text.size() < size) {
    size_t length = random() % 4 == 0 ? random() % 300 : random() % 70;
    for (size_t i = 0; i < length; ++i)
      text.push_back(random() % 50 == 0 ? '\r' : static_cast<char>('!' + random() % 90));
    text += ends[random() % 3];
  }
  return text;
}

// Lines of `length` bytes plus LF: with 4096 = 32768 / 8, every eighth line ends on the
// last byte of a window.
std::string EvenLines(size_t count, size_t length) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    std::string line = std::to_string(i);
    line.resize(length - 1, '.');
    text += line + "\n";
  }
  return text;
}

struct File {
  const char* what;
  std::string text;
};

std::vector<File> Files() {
  std::string split = std::string(32767 - 7, 'a') + "\r\nnext\r\n" + EvenLines(30, 50);
  split.insert(0, "first\r\n");                // the CR at offset 32767, its LF at 32768
  std::string multiple = EvenLines(32, 2048);  // 65536 bytes, ends in LF
  std::string multipleNoEnd = multiple;
  multipleNoEnd.back() = 'z';  // 65536 bytes, the last line without a line end
  return {
      {"random line ends, 200 KB", RandomText(200000, 7)},
      {"CR LF split across the window", split},
      {"LF on the last byte of windows", EvenLines(400, 64)},
      {"multiple of 32768 ending in LF", multiple},
      {"multiple of 32768 without a final LF", multipleNoEnd},
      {"a line longer than a window", "top\n" + std::string(40000, 'w') + "\n" + EvenLines(60, 20)},
      {"empty lines at both ends", "\n\r\n" + EvenLines(100, 700) + "\n\n"},
  };
}

TEST_F(ViewerTest, LinesComeBackTheSameBothWays) {
  for (const File& file : Files()) {
    SCOPED_TRACE(file.what);
    std::vector<std::string> lines = SplitLines(file.text);
    ASSERT_GT(lines.size(), 23u);
    size_t lastTop = lines.size() - 23;
    hl::Start();
    Write("t.txt", file.text);
    ASSERT_TRUE(viewer::ViewerStart(" E:\\T.TXT"));
    ASSERT_EQ(TextRows(), PageAt(lines, 0));

    for (size_t top = 1; top <= lastTop + 1; ++top) {
      viewer::ViewerKey(kDown);
      ASSERT_EQ(TextRows(), PageAt(lines, std::min(top, lastTop))) << "down to " << top;
    }
    for (size_t top = lastTop; top-- > 0;) {
      viewer::ViewerKey(kUp);
      ASSERT_EQ(TextRows(), PageAt(lines, top)) << "up to " << top;
    }
    viewer::ViewerKey(kUp);
    ASSERT_EQ(TextRows(), PageAt(lines, 0));

    size_t top = 0;
    while (top < lastTop) {
      viewer::ViewerKey(kPgDn);
      top = std::min(top + 23, lastTop);
      ASSERT_EQ(TextRows(), PageAt(lines, top)) << "page down to " << top;
    }
    while (top > 0) {
      viewer::ViewerKey(kPgUp);
      top = top >= 23 ? top - 23 : 0;
      ASSERT_EQ(TextRows(), PageAt(lines, top)) << "page up to " << top;
    }
    viewer::ViewerClose();
  }
}

// A sparse file over 4 GiB: its hole reads as one line of zero bytes, and the text after
// it lies beyond every 32-bit offset.
TEST_F(ViewerTest, SparseFileOver4GiBAtItsEnd) {
  const std::string path = dir_ + "/big.txt";
  const off_t hole = (off_t{1} << 32) + 12345;
  std::string tail = "\n";
  for (int i = 1; i <= 30; ++i) tail += "tail " + std::to_string(i) + "\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  bool made = truncate(path.c_str(), hole) == 0 && pwrite(fd, "first\n", 6, 0) == 6 &&
              pwrite(fd, tail.data(), tail.size(), hole) == static_cast<ssize_t>(tail.size());
  close(fd);
  if (!made) GTEST_SKIP() << "the file system refuses a sparse file over 4 GiB";

  auto tails = [](int first, int last) {
    std::vector<std::string> rows;
    for (int i = first; i <= last; ++i) rows.push_back(RowOf("tail " + std::to_string(i)));
    return rows;
  };
  std::vector<std::string> top = tails(1, 21);
  top.insert(top.begin(), {RowOf("first"), std::string(80, '\0')});

  ASSERT_TRUE(viewer::ViewerStart(" E:\\BIG.TXT"));
  EXPECT_EQ(TextRows(), top);
  viewer::ViewerKey(kPgDn);
  EXPECT_EQ(TextRows(), tails(8, 30));
  viewer::ViewerKey(kUp);
  EXPECT_EQ(TextRows(), tails(7, 29));
  viewer::ViewerKey(kDown);
  EXPECT_EQ(TextRows(), tails(8, 30));
  viewer::ViewerKey(kPgUp);
  EXPECT_EQ(TextRows(), top);
}

// Holes of a terabyte: a hole reads as zero bytes and holds no line end, so it is one line
// (its first 80 zeros on screen) wherever it lies, and the viewer must step over it
// without reading it, going down and coming back up.
TEST_F(ViewerTest, HolesOfATerabyteAreSteppedOver) {
  const off_t kHole = off_t{1} << 40;
  auto numbered = [](const char* word, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += word + std::to_string(i) + "\n";
    return text;
  };
  const std::string zeros(80, '\0');
  struct Layout {
    const char* what;
    std::string before;  // text at offset 0
    std::string after;   // text right after the hole
  };
  const Layout layouts[] = {
      {"text, a hole, text", "first\n", "\n" + numbered("tail ", 40)},
      {"a hole first", "", "\r\n" + numbered("after ", 30)},
      {"a hole last", numbered("head ", 30), ""},
      {"a line running into the hole", "a\nstart of a line", "end\n" + numbered("x", 25)},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    hl::Start();
    const std::string path = dir_ + "/hole.txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    off_t end = off_t(layout.before.size()) + kHole;
    bool made =
        ftruncate(fd, end + off_t(layout.after.size())) == 0 &&
        pwrite(fd, layout.before.data(), layout.before.size(), 0) ==
            ssize_t(layout.before.size()) &&
        pwrite(fd, layout.after.data(), layout.after.size(), end) == ssize_t(layout.after.size());
    close(fd);
    if (!made) GTEST_SKIP() << "the file system refuses a sparse file of a terabyte";

    // The lines as the rules split them, the hole's line cut to its first 80 bytes.
    std::string joined = layout.before + std::string(1, '\0') + layout.after;
    std::vector<std::string> lines = SplitLines(joined);
    for (std::string& line : lines) {
      size_t zero = line.find('\0');
      if (zero != std::string::npos) line = (line.substr(0, zero) + zeros).substr(0, 80);
    }
    ASSERT_GT(lines.size(), 23u);
    size_t lastTop = lines.size() - 23;

    ASSERT_TRUE(viewer::ViewerStart(" E:\\HOLE.TXT"));
    EXPECT_EQ(TextRows(), PageAt(lines, 0));
    size_t top = 0;
    while (top < lastTop) {
      viewer::ViewerKey(kPgDn);
      top = std::min(top + 23, lastTop);
    }
    EXPECT_EQ(TextRows(), PageAt(lines, lastTop));
    for (; top > 0; --top) viewer::ViewerKey(kUp);
    EXPECT_EQ(TextRows(), PageAt(lines, 0));
    viewer::ViewerKey(kDown);
    EXPECT_EQ(TextRows(), PageAt(lines, 1));
    viewer::ViewerKey(kPgUp);
    EXPECT_EQ(TextRows(), PageAt(lines, 0));
    viewer::ViewerClose();
    unlink(path.c_str());
  }
}

}  // namespace
}  // namespace viewer_test
