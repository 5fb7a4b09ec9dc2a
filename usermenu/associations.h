// Extension associations from KRIL.EXT: Enter on a file runs the command of its extension
// through TEMP.BAT.
#pragma once

#include <string>
#include <string_view>

namespace krilmain {

// The longest expanded command.
constexpr size_t kExpandedMax = 79;

// The command template for an extension (without the dot); empty when there is none.
// A file that cannot be read leaves ErrorCode set.
std::string FindAssociation(std::string_view extension);
// The template with its file-name macros expanded for the entry under the cursor.
std::string ExpandMacros(std::string_view command);
// The same for a given file name and directory (ending in a backslash).
std::string ExpandMacrosFor(std::string_view command, std::string_view name,
                            std::string_view directory);
// Writes TEMP.BAT with the command; a failure leaves ErrorCode set.
void WriteAssociationBatch(std::string_view command);

}  // namespace krilmain
