// The quick search: typing a name's first letters moves the active panel's cursor to it.
#pragma once

#include <string_view>

namespace krilmain {

// Runs the search until it ends.
void QuickSearch();
// Draws the search box with its text, the text cursor after it.
void DrawSearchBox(std::string_view text);

}  // namespace krilmain
