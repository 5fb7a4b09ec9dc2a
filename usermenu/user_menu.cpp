#include "usermenu/user_menu.h"

// Not built yet: there is no menu, so it is always cancelled.
void LoadUserMenu() {}
UserMenuResult RunUserMenu() {
  return kMenuCancelled;
}
