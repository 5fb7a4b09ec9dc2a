// The readers of outside data take random bytes and the seed corpus without crashing,
// hanging or breaking an invariant of what they read (a fixed seed, so a failure repeats;
// the libFuzzer targets in fuzz/ search further).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace kril::fuzz {
namespace {

using Target = void (*)(const uint8_t*, size_t);

// Random bytes weighted toward what the readers split and look for.
std::vector<uint8_t> RandomInput(std::mt19937& rng, size_t maxLength) {
  static const char kAlphabet[] = "\r\n\r\n\r\n\x1a  \t:!.\\%@C:\\D:\\TXT:A.TXTSUB!.!!:!\\GOTO";
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, 9), any(0, 255), from(0, sizeof kAlphabet - 2);
  std::vector<uint8_t> data(length(rng));
  for (uint8_t& b : data)
    b = pick(rng) < 7 ? static_cast<uint8_t>(kAlphabet[from(rng)]) : static_cast<uint8_t>(any(rng));
  return data;
}

struct Case {
  const char* corpus;  // folder of fuzz/corpus
  Target target;
  int runs;
  size_t maxLength;
};

const Case kCases[] = {
    {"state", StateFiles, 2000, 2100}, {"selection", SelectionFile, 2000, 300},
    {"menu", UserMenuFile, 1000, 400}, {"extensions", AssociationFile, 2000, 300},
    {"viewer", ViewerLines, 600, 600}, {"text", EditorText, 2000, 400},
    {"batch", BatchFile, 2000, 300},
};

// Test names and listings show the reader, not the bytes of the case.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.corpus;
}

class Readers : public ::testing::TestWithParam<Case> {};

TEST_P(Readers, TakeTheCorpusAndRandomBytes) {
  const Case& c = GetParam();
  std::filesystem::path corpus = std::filesystem::path(KRIL_SOURCE_DIR) / "fuzz/corpus" / c.corpus;
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    c.target(data.data(), data.size());
  }
  // A budget of about a second per reader, whatever the machine.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::mt19937 rng(20261223);
  for (int i = 0; i < c.runs && std::chrono::steady_clock::now() < deadline; ++i) {
    std::vector<uint8_t> data = RandomInput(rng, c.maxLength);
    c.target(data.data(), data.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Readers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.corpus); });

}  // namespace
}  // namespace kril::fuzz
