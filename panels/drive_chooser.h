// The drive chooser: a pop-up list of the drives DOS knows; switches a panel to the root
// of the chosen drive.
#pragma once

// Opens the chooser for panel 0 (left) or 1 (right). On a choice whose root can be
// entered, that panel shows the root, re-read and redrawn.
void ChooseDrive(int panel);
