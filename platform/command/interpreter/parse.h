// Reading a command line as the DOS command interpreter does: pipe stages, redirections,
// the command word and its tail, and the %-expansion of batch lines. Pure text work.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

struct Stage {
  std::string text;    // the command with its redirections taken out
  std::string input;   // "<" file, empty for none
  std::string output;  // ">" or ">>" file, empty for none
  bool append = false;
};

// Splits a line at "|" into stages and takes "<", ">" and ">>" with their file names out
// of each; the last redirection of a kind wins. Double quotes protect these characters.
// False with `error` set on a syntax error (a redirection without a file name, an
// empty stage of a pipe).
bool ParseLine(std::string_view line, std::vector<Stage>& stages, std::string& error);

struct CommandWord {
  std::string name;  // the program or internal command as typed (quotes removed)
  std::string tail;  // the rest of the text, from the delimiter that ended the name
};

// The command word ends at a blank or at one of / ; , = (so "DIR/W" is DIR with "/W");
// a host path ("/usr/bin/ls", "./run") ends only at a blank, and a quoted name at its
// closing quote. Leading blanks and delimiters are skipped.
CommandWord SplitCommand(std::string_view text);

// Batch-file parameters: blanks, commas, semicolons and equals signs separate them;
// double quotes group blanks and stay part of the parameter.
std::vector<std::string> SplitParameters(std::string_view text);

// %0 to %9 (after SHIFT), %% and %NAME% in a batch line. `param(n)` gives parameter n,
// `env(name)` a variable; an undefined one expands to nothing, and a "%" that opens no
// variable is dropped.
std::string ExpandBatchLine(std::string_view line, const std::function<std::string(int)>& param,
                            const std::function<std::string(const std::string&)>& env);

}  // namespace command
