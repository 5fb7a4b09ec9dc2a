// The DOS mouse driver (interrupt 33h) over the PC memory. Positions are pixels: a text
// cell is 8 x 8 pixels, so column c (0-based) spans x = 8c .. 8c + 7.
#pragma once

#include <cstdint>

namespace mouse {

// The presence test of DOS programs: the interrupt 33h vector is not null and the first
// byte of its handler is not CEh. The platform points the vector at a handler when a
// mouse is reported and leaves it null when the mouse setting is off.
bool VectorPresent();

int Reset(int* buttons = nullptr);            // function 0: status (FFFFh present, 0 absent)
void Show();                                  // function 1
void Hide();                                  // function 2
void GetState(int& x, int& y, int& buttons);  // function 3
void SetPosition(int x, int y);               // function 4
void SetRangeX(int min, int max);             // function 7
void SetRangeY(int min, int max);             // function 8
bool CursorShown();                           // the host draws the cursor cell while shown

// Producer side (the console host, the headless script): a new position and buttons.
void Report(int x, int y, int buttons);

}  // namespace mouse
