// DOS process services: the program's own path and command tail, the environment, and
// load-and-execute. Exit codes are kept as DOS keeps them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// The running program's own path as DOS sees it ("C:\...\HOME\KRIL.EXE").
std::string ProgramPath();
// The whole command tail as the parent passed it (without the leading program name).
// Never cut at DOS's 126 characters.
std::string CommandTail();
int ParamCount();                 // blank-separated words of the tail
std::string ParamStr(int index);  // 0 = ProgramPath

// The DOS environment (COMSPEC, PATH in DOS form, and the host's own variables). Names
// are matched without regard to case, as DOS upper-cases them.
std::string GetEnv(std::string_view name);
// SET: an empty value removes the variable. The name is stored upper case.
void SetEnv(std::string_view name, std::string_view value);
// Every variable in order, as SET lists them.
std::vector<std::pair<std::string, std::string>> Environment();

// Load and execute: run the DOS program `program` (a DOS path, resolved through the ".EXE"
// view of host executables) with the command tail `tail`, and wait for it. Returns a DOS
// error (kFileNotFound when there is no such program); the exit code is ExitCode().
int Exec(std::string_view program, std::string_view tail);
int ExitCode();

}  // namespace dos
