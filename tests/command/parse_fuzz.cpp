/*
 * Feeds one line to each reader in turn and stops at the first broken rule. The command-word check
 * works on the stages of a successful parse; expansion and the splitters take the raw line,
 * whatever the parser made of it.
 */
#include "tests/command/parse_fuzz.h"

#include <string>

#include "platform/command/interpreter/parse.h"
#include "platform/command/launch.h"

namespace command_test {
namespace {

// No "|", "<" or ">" outside double quotes: the parser took every one of them.
bool NoBareOperators(const std::string& text) {
  bool quoted = false;
  for (char c : text) {
    // The toggle comes before the test, so an unclosed quote covers the rest of the text: in a"b|c
    // the bar passes.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '|' || c == '<' || c == '>')) return false;
  }
  return true;
}

}  // namespace

bool FuzzCommandLine(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<command::Stage> stages;
  std::string error;
  if (command::ParseLine(line, stages, error)) {
    size_t total = 0;
    for (const auto& stage : stages) {
      if (!NoBareOperators(stage.text)) return false;
      total += stage.text.size() + stage.input.size() + stage.output.size();
      command::CommandWord word = command::SplitCommand(stage.text);
      if (word.name.size() + word.tail.size() > stage.text.size()) return false;
    }
    // Operators count toward the line but not the total: "a>b" gives "a" and "b", 2 bytes of 3.
    if (total > line.size()) return false;
  } else if (error.empty()) {
    return false;
  }
  // With nothing defined, expansion only ever removes text.
  auto none = [](int) { return std::string(); };
  auto noVar = [](const std::string&) { return std::string(); };
  if (command::ExpandBatchLine(line, none, noVar).size() > line.size()) return false;
  for (const std::string& p : command::SplitParameters(line))
    if (p.empty()) return false;
  // An empty word is legal here, since a pair of quotes yields one; only a leftover quote breaks
  // the rule.
  for (const std::string& word : dos::launch::SplitQuoted(line))
    if (word.find('"') != std::string::npos) return false;
  for (const std::string& word : dos::launch::SplitBlanks(line))
    if (word.empty()) return false;
  return true;
}

}  // namespace command_test
