// Selection commands: marking and unmarking by mask, comparing the two directories, and
// the marks file KRIL.SEL that carries both panels' marks from one pass to the next.
#pragma once

#include <string>
#include <string_view>

namespace krilmain {

void SelectByMask();
void DeselectByMask();
// The wildcard matcher; the mask comes upper-cased.
bool MaskMatches(std::string_view mask, std::string_view name);
void CompareDirectories();
// KRIL.SEL from the current marks, and back; failures leave ErrorCode and ErrorName set.
void WriteSelectionFile();
void ReadSelectionFile();
// The two panel paths at the head of the marks file, whole (the state record holds 80
// characters of each); false when the file has no such head. The error state is left alone.
bool ReadSelectionPaths(std::string& left, std::string& right);

std::string SelectionFileName();  // HomeDir + "KRIL.SEL"
// The text WriteSelectionFile writes: both paths, the left marks, an empty line, the right
// marks, every line ended by CR LF.
std::string SelectionFileText();

}  // namespace krilmain
