// Conversions between DOS paths and host paths, for platform code only (the command
// interpreter, the console host, process services). The system's code never sees a host
// path.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The host path a DOS path names, aliases resolved through the directory listings. The
// directory part must exist (kPathNotFound otherwise); the last part need not: then it
// is the host name a file created under that DOS name would get. The devices NUL, CON,
// PRN and LPT1 give kFileNotFound (they have no host path).
int HostPathOf(std::string_view dosPath, std::string& hostPath);

// The DOS path of a host path ("C:\HOME\ME\MY3F0A~1.DOC"): the drive whose root is the
// longest prefix, every part as its directory's listing names it. A part that does not
// exist is converted as a new name would be. kPathNotFound when no drive holds the path.
int DosPathOf(std::string_view hostPath, std::string& dosPath);

// Text typed in DOS (code page 437) as a host program reads it: UTF-8, nothing else changed.
std::string HostText(std::string_view cp437);

// The DOS path, ending in a backslash, of a directory named on the program's host command
// line (absolute, or relative to the directory the program was started in), as `kril DIR`
// gives it. kPathNotFound when it names no directory or lies on no drive.
int DosPathOfDirectoryArgument(std::string_view argument, std::string& dosPath);

// Makes the current drive and that drive's directory the DOS view of a host directory
// (a process started from a shell begins where the shell stood).
int SetCurrentFromHost(std::string_view hostDir);

// The folder the running program was installed in (/proc/self/exe's folder).
std::string ProgramDirHost();

// The home folder of the programs on the host and as DOS sees it, the latter with a
// trailing backslash ("C:\\OPT\\KRIL\\"). A folder is a home only when it is the user's own
// and writable by no one else (another user could swap a batch file between its write and
// its run). The candidates in order: KRIL_HOME; the programs' own folder, unless it is an
// install (its kril.lst ends in "installed": every user of an install, root included, gets
// a home of their own); $XDG_DATA_HOME/kril (~/.local/share/kril), made private; as a last
// resort a private temporary folder for the run. A per-user folder holds links to the
// installed programs and the user's own copies of the shipped files.
std::string HomeDirHost();
std::string HomeDirDos();
// The choice above for programs installed in `programDir` (HomeDirHost makes it once).
std::string ChooseHomeFolder(const std::string& programDir);
// True for a directory owned by the user, writable by the user and by no one else.
bool SafeHomeFolder(const std::string& dir);

// The list of what an install ships, made by the build: "program NAME" and "file NAME"
// lines, and "installed" in an installed folder.
constexpr const char* kShippedList = "kril.lst";

// RemoveStaleTemps for a host folder (the home folder is what the programs clean).
int RemoveStaleTempsIn(const std::string& hostDir);

// Fills a per-user home folder from an installed one, as its kril.lst says: a link for every
// program, a copy of every shipped file the user does not have yet; state and spool files
// are never copied. False when the folder cannot be made.
bool PrepareUserHome(const std::string& installDir, const std::string& userDir);

}  // namespace dos
