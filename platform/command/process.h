// DOS process services: the program's own path and command tail, the environment, and
// load-and-execute. Exit codes are kept as DOS keeps them.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The running program's own path as DOS sees it ("C:\...\HOME\KRIL.EXE").
std::string ProgramPath();
// The whole command tail as the parent passed it (without the leading program name).
std::string CommandTail();
int ParamCount();                // blank-separated words of the tail
std::string ParamStr(int index);  // 0 = ProgramPath

// The DOS environment (COMSPEC, PATH in DOS form, and the host's own variables).
std::string GetEnv(std::string_view name);

// Load and execute: run the DOS program `program` (a DOS path, resolved through the ".EXE"
// view of host executables) with the command tail `tail`, and wait for it. Returns a DOS
// error (kFileNotFound when there is no such program); the exit code is ExitCode().
int Exec(std::string_view program, std::string_view tail);
int ExitCode();

}  // namespace dos
