// The drive table of the platform: which host directory each DOS drive letter stands for.
// Platform code and tests only; the system's code sees drives through dos.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct DriveMapping {
  char letter = 0;         // 'A' .. 'Z'
  std::string hostRoot;    // absolute host directory, no trailing slash except "/"
  bool removable = false;  // IOCTL 4408h answers 0 instead of 1
};

// Environment variable holding the table: "C=/;D=/home/me;E!=/media/usb".
constexpr const char* kDrivesVariable = "KRIL_DRIVES";

// Parses the KRIL_DRIVES form. Entries that are not "letter[!]=absolute directory" are
// skipped; a later entry for the same letter replaces an earlier one.
std::vector<DriveMapping> ParseDriveTable(std::string_view text);

// The table with no setting: C: the host root, D: $HOME, E: onwards the mount points
// under /media, /mnt and /run/media/$USER (removable), in that order.
std::vector<DriveMapping> DefaultDriveTable();

// The home folder of the programs must lie on a drive, or DOS could neither start them nor
// find their files: when no drive of `table` holds `homeHost`, the last free letter (Z:
// downwards) is mapped to it.
std::vector<DriveMapping> WithHomeDrive(std::vector<DriveMapping> table,
                                        const std::string& homeHost);

// The table in use: read from KRIL_DRIVES (or the defaults) on first use, with the home
// folder's drive added when no drive holds it.
const std::vector<DriveMapping>& DriveTable();

// Replaces the table (tests map drives to temporary directories this way). Current
// directories of drives no longer mapped, or mapped elsewhere, return to the root; when
// the current drive is gone the first mapped drive becomes current.
void SetDriveTable(const std::vector<DriveMapping>& table);
// Forgets a table set by SetDriveTable: the next use reads KRIL_DRIVES again.
void ResetDriveTable();

// Host root of a drive (0 = A:), empty when the letter is not mapped.
const std::string& DriveRoot(int drive);

}  // namespace dos
