// The input decoder and the pty bridge take random bytes without crashing or hanging
// (a fixed seed, so a failure repeats; the libFuzzer targets search further).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fuzz_targets.h"

namespace host {
namespace {

// Random bytes weighted toward the characters control sequences are made of.
std::vector<uint8_t> RandomInput(std::mt19937& rng) {
  static const char kAlphabet[] = "\x1b\x1b\x1b[[[O;;;:~u<MmPABCDHZ?c0123456789\r\n\t\x07\x7f]\\";
  std::uniform_int_distribution<int> length(0, 400), pick(0, 9), any(0, 255),
      from(0, sizeof kAlphabet - 2);
  std::vector<uint8_t> data(static_cast<size_t>(length(rng)));
  for (uint8_t& b : data)
    b = pick(rng) < 7 ? static_cast<uint8_t>(kAlphabet[from(rng)]) : static_cast<uint8_t>(any(rng));
  return data;
}

TEST(Fuzz, InputDecoderTakesRandomBytes) {
  std::mt19937 rng(20261223);
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> data = RandomInput(rng);
    fuzz::DecoderInput(data.data(), data.size());
  }
}

TEST(Fuzz, PtyBridgeTakesRandomBytes) {
  std::mt19937 rng(4377);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> data = RandomInput(rng);
    fuzz::PtyOutput(data.data(), data.size());
  }
}

}  // namespace
}  // namespace host
