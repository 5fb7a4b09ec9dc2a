// The console library: a window, a current attribute and a cursor over the BIOS text
// screen, with direct video writes, text-mode switching, delays and key reading.
// Columns and rows are 1-based, relative to the current window, as in DOS console units.
#pragma once

#include <cstdint>
#include <string_view>

namespace crt {

constexpr int kFont8x8 = 0x100;  // mode flag: 43/50-line mode
constexpr int kBW80 = 2, kCO80 = 3, kMono = 7;

extern uint8_t TextAttr;  // current attribute
extern bool CheckSnow;    // CGA snow check; has no effect on output here but is kept

void Init();  // read the current mode and screen size from the BIOS (program entry)
void TextMode(int mode);
int LastMode();
int ScreenRows();

void Window(int x1, int y1, int x2, int y2);
void GotoXY(int x, int y);
int WhereX();
int WhereY();
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void ClrEol();
void ClrScr();

void Delay(int ms);
// Each of these gives the idle call first.
bool KeyPressed();
char ReadKey();  // 0 for an extended key; the next call returns its scan code

}  // namespace crt
