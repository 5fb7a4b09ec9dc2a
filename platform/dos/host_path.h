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

// Makes the current drive and that drive's directory the DOS view of a host directory
// (a process started from a shell begins where the shell stood).
int SetCurrentFromHost(std::string_view hostDir);

// The folder the running program was installed in (/proc/self/exe's folder).
std::string ProgramDirHost();

// The home folder of the programs on the host and as DOS sees it, the latter with a
// trailing backslash ("C:\OPT\KRIL\"). It is the programs' own folder when the user may
// write there. Otherwise (a system-wide install) it is a per-user folder, KRIL_HOME or
// $XDG_DATA_HOME/kril (~/.local/share/kril), that holds links to the installed programs and
// the user's own copies of the shipped files, so every user's state files are their own.
// KRIL_HOME, when set, is used in either case.
std::string HomeDirHost();
std::string HomeDirDos();

// RemoveStaleTemps for a host folder (the home folder is what the programs clean).
int RemoveStaleTempsIn(const std::string& hostDir);

// Fills a per-user home folder from an installed one: a link for every program, a copy of
// every other file the user does not have yet. False when the folder cannot be made.
bool PrepareUserHome(const std::string& installDir, const std::string& userDir);

}  // namespace dos
