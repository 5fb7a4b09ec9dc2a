// The drive chooser: a pop-up list of the drives DOS knows; switches a panel to the root
// of the chosen drive.
#pragma once

#include <string>

namespace krilmain {

// The letters of the drives DOS reports as removable or fixed, in alphabetical order.
std::string DriveList();

// Opens the chooser for panel 0 (left) or 1 (right). On a choice whose root can be
// entered, that panel shows the root, re-read and redrawn.
void ChooseDrive(int panel);

// The chooser as the directory scan opens it while the panel's drive gives no free space:
// a choice only changes the panel's path (the scan goes on from there), and the screen
// under the box comes back as it was, since the panels may not be drawn yet.
void ChooseDriveForScan(int panel);

}  // namespace krilmain
