// Text rules shared by the command interpreter and the small DOS programs: the blanks
// that separate words, and the upper-casing of command names, switches, labels and
// variable names, which is plain ASCII (a..z only), as COMMAND.COM keeps it. File names
// follow the DOS services' own code page 437 rule, never this one.
#pragma once

#include <string>
#include <string_view>

namespace command {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

inline char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

// Equal apart from the case of ASCII letters.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

// Without the blanks at either end.
inline std::string Trim(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

}  // namespace command
