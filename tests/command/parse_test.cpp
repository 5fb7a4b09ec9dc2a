// The interpreter's reading of a line: pipe stages, redirections, quotes, the command
// word, batch parameters and %-expansion; and the argument split for host programs.
#include "platform/command/interpreter/parse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/command/launch.h"

namespace {

// Flattens the stages into one string to compare. The braces make blanks at the ends of a stage's
// text visible, and input is printed before output whatever order was typed. The append flag shows
// only when there is an output name.
std::string Show(const std::vector<command::Stage>& stages) {
  std::string out;
  for (const auto& s : stages) {
    if (!out.empty()) out += " | ";
    out += "{" + s.text + "}";
    if (!s.input.empty()) out += "<" + s.input;
    if (!s.output.empty()) out += (s.append ? ">>" : ">") + s.output;
  }
  return out;
}

// A redirection is cut out of the text but the blanks around it stay: "sort <in.txt >out.txt"
// keeps the blank before "<" and the one before ">", hence two after "sort". When output is
// redirected twice, the last name wins.
TEST(ParseLine, StagesAndRedirections) {
  struct Case {
    const char* line;
    const char* stages;
  } cases[] = {
      {"dir", "{dir}"},
      {"MEM.EXE/C>C:\\KRIL\\KRIL.MEM", "{MEM.EXE/C}>C:\\KRIL\\KRIL.MEM"},
      {"type a.txt > out.txt", "{type a.txt }>out.txt"},
      {"echo x>>log.txt", "{echo x}>>log.txt"},
      {"sort <in.txt >out.txt", "{sort  }<in.txt>out.txt"},
      {"type a | sort | more", "{type a } | { sort } | { more}"},
      {"echo a > one > two", "{echo a  }>two"},
      {"echo \"a|b>c\" done", "{echo \"a|b>c\" done}"},
      {"prog > \"my file.txt\"", "{prog }>my file.txt"},
      {"type x|sort>y", "{type x} | {sort}>y"},
  };
  for (const auto& c : cases) {
    std::vector<command::Stage> stages;
    std::string error;
    ASSERT_TRUE(command::ParseLine(c.line, stages, error)) << c.line;
    EXPECT_EQ(Show(stages), c.stages) << c.line;
  }
}

// An operator needs something on both sides where it joins stages, and a name after it where it
// redirects; blanks alone do not count as a name, as in "echo >>  ".
TEST(ParseLine, SyntaxErrors) {
  for (const char* line : {"echo >", "type <", "| sort", "dir |", "a || b", "echo >>  "}) {
    std::vector<command::Stage> stages;
    std::string error;
    EXPECT_FALSE(command::ParseLine(line, stages, error)) << line;
    EXPECT_EQ(error, "Syntax error") << line;
  }
}

// A slash ends the word in "dir/w" but not in a path that starts with "/" or "./". The tail keeps
// its leading blank, which lets ECHO print text exactly as typed, while leading delimiters and the
// quotes around a name are dropped.
TEST(SplitCommand, WordAndTail) {
  struct Case {
    const char* text;
    const char* name;
    const char* tail;
  } cases[] = {
      {"dir/w", "dir", "/w"},
      {"  echo hello  world", "echo", " hello  world"},
      {"ECHO.", "ECHO.", ""},
      {"cd..", "cd..", ""},
      {"C:\\KRIL\\KRILVIEW.EXE C:\\X.TXT", "C:\\KRIL\\KRILVIEW.EXE", " C:\\X.TXT"},
      {"/usr/bin/env -i x", "/usr/bin/env", " -i x"},
      {"./run.sh a", "./run.sh", " a"},
      {"\"my prog\" arg", "my prog", " arg"},
      {";,=set x=1", "set", " x=1"},
      {"g++ -c x.cpp", "g++", " -c x.cpp"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    command::CommandWord word = command::SplitCommand(c.text);
    EXPECT_EQ(word.name, c.name) << c.text;
    EXPECT_EQ(word.tail, c.tail) << c.text;
  }
}

TEST(BatchLine, Expansion) {
  std::vector<std::string> params = {"TEST.BAT", "one", "two"};
  std::map<std::string, std::string> env = {{"PATH", "C:\\BIN"}, {"NAME", "kril"}};
  // Index 0 is the batch file's own name. Past the end the result is empty, so %3 vanishes and
  // leaves the blank before it.
  auto param = [&](int n) { return n < int(params.size()) ? params[size_t(n)] : std::string(); };
  // The lookup is exact and the keys are upper case, so %path% finds its value only if the
  // expansion passes the name on in upper case.
  auto var = [&](const std::string& name) { return env.count(name) ? env[name] : ""; };
  struct Case {
    const char* line;
    const char* expanded;
  } cases[] = {
      {"echo %1 %2 %3", "echo one two "},
      {"echo %0", "echo TEST.BAT"},
      {"echo %path%;%NAME%", "echo C:\\BIN;kril"},
      {"echo 100%%", "echo 100%"},
      {"echo %UNSET%x", "echo x"},
      {"echo 50% done", "echo 50 done"},
      {"echo %", "echo "},
      {"if \"%1\"==\"\" goto end", "if \"one\"==\"\" goto end"},
  };
  for (const auto& c : cases) EXPECT_EQ(command::ExpandBatchLine(c.line, param, var), c.expanded);
}

TEST(BatchLine, Parameters) {
  using V = std::vector<std::string>;
  // Commas, semicolons and equals signs separate like blanks, and a run of blanks makes no empty
  // parameter. Quotes group but stay in the result, unlike in SplitQuoted.
  EXPECT_EQ(command::SplitParameters(" a,b;c=d  e"), (V{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(command::SplitParameters("\"a b\" c"), (V{"\"a b\"", "c"}));
  EXPECT_EQ(command::SplitParameters(""), V{});
}

TEST(HostArguments, QuotesGroupBlanks) {
  using V = std::vector<std::string>;
  // Quotes may open and close inside a word: x"y z"w is one argument, xy zw.
  EXPECT_EQ(dos::launch::SplitQuoted("  -l  \"My Report.docx\" x\"y z\"w"),
            (V{"-l", "My Report.docx", "xy zw"}));
  EXPECT_EQ(dos::launch::SplitQuoted("\"\""), V{""});
  // Our DOS programs see the blank-split text, quotes and all.
  EXPECT_EQ(dos::launch::SplitBlanks(" 4096 82 C:\\KRIL\\ \"a b\" "),
            (V{"4096", "82", "C:\\KRIL\\", "\"a", "b\""}));
}

TEST(HostArguments, TextReachesHostProgramsInUtf8) {
  // Words that name no file go as typed, in the host's encoding: "grüße" typed on a DOS
  // screen is the code page 437 bytes 81h and E1h.
  struct Case {
    // The literals are split after a hex escape because C++ takes every hex digit that follows
    // into it: "\xE1e" would read as one escape, not as E1h and the letter e.
    const char* typed;
    const char* host;
  } cases[] = {
      {"-l", "-l"},
      {"gr\x81\xE1"
       "e",
       "gr\xC3\xBC\xC3\x9F"
       "e"},
      {"/tmp/gr\x81\xE1"
       "e.txt",
       "/tmp/gr\xC3\xBC\xC3\x9F"
       "e.txt"},
      {"\x9B"
       "5",
       "\xC2\xA2"
       "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::launch::HostArgument(c.typed), c.host) << c.typed;
}

}  // namespace
