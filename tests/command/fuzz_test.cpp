// The command line readers on random lines rich in the characters that matter (quotes,
// pipes, redirections, %, delimiters, blanks), with a fixed seed so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/command/parse_fuzz.h"

namespace {

TEST(CommandLineFuzz, InvariantsHoldOnRandomLines) {
  const std::string alphabet = "ab1 \t\"|<>%=;,/\\:.@*?\r\n\x1a\xff";
  std::mt19937 random(4);
  for (int n = 0; n < 50000; ++n) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    ASSERT_TRUE(
        command_test::FuzzCommandLine(reinterpret_cast<const uint8_t*>(line.data()), line.size()))
        << "[" << line << "]";
  }
}

}  // namespace
