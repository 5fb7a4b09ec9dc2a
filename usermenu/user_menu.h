// The user menu (F2) from KRIL.MNU: its chosen entry runs through TEMP.BAT.
#pragma once

enum UserMenuResult { kMenuCancelled, kMenuChosen, kMenuEdit };

// Finds the menu file and loads its titles; a read failure leaves ErrorCode set.
void LoadUserMenu();
// Shows the menu; on a choice TEMP.BAT is written (a failure leaves ErrorCode set).
UserMenuResult RunUserMenu();
