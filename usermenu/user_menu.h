// The user menu (F2) from KRIL.MNU: its chosen entry runs through TEMP.BAT.
#pragma once

#include <string>

namespace krilmain {

enum UserMenuResult { kMenuCancelled, kMenuChosen, kMenuEdit };

constexpr int kMenuTitlesMax = 20;
// The longest title shown: a wider box and its shadow would not fit in 80 columns.
constexpr int kMenuTitleShown = 69;

// Finds the menu file and loads its titles; a read failure leaves ErrorCode set.
void LoadUserMenu();
// Shows the menu; on a choice TEMP.BAT is written (a failure leaves ErrorCode set).
UserMenuResult RunUserMenu();

// What LoadUserMenu found: the menu file's full name ("" for none) and the titles.
extern std::string MenuFileName;
extern int MenuCount;
extern std::string MenuTitles[kMenuTitlesMax];

}  // namespace krilmain
