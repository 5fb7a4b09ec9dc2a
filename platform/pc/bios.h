// BIOS video (interrupt 10h) and keyboard (interrupt 16h) services over the PC memory.
#pragma once

#include <cstdint>

namespace bios {

// --- Video ------------------------------------------------------------------------------

// Set a text mode: 3 (80 x 25 colour) or 7 (80 x 25 monochrome). Clears the screen with
// attribute 07h, homes the cursor, sets the cursor shape to 6-7 and 25 rows.
void SetVideoMode(uint8_t mode);
uint8_t VideoMode();
// Load the 8 x 8 font into the current mode: 43 or 50 rows, as the adapter gives.
void LoadFont8x8();
int Rows();     // from the BIOS data area (rows - 1 byte + 1)
int Columns();  // 80
uint16_t Equipment();
bool Monochrome();        // equipment word bits 4-5 both set
uint16_t VideoSegment();  // B000h when monochrome, else B800h
uint8_t* VideoMemory();   // page 0 cells: character, attribute

void SetCursorPos(int row, int column);  // 0-based, page 0
void GetCursorPos(int& row, int& column);
void SetCursorShape(uint8_t start, uint8_t end);  // start 20h hides the cursor
void GetCursorShape(uint8_t& start, uint8_t& end);

// Scroll the window (0-based, inclusive corners) up or down by `lines`, filling the freed
// rows with blanks of `attr`; lines = 0 clears the window.
void ScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right);
void ScrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right);

// Write `count` copies of (ch, attr) from the cursor on; the cursor does not move.
void WriteCharAttr(uint8_t ch, uint8_t attr, int count = 1);
uint16_t ReadCharAttr();  // at the cursor: attr << 8 | ch
// Teletype output (function 0Eh): writes with the existing attribute, handles CR, LF, BS, BEL
// and scrolls at the bottom.
void WriteTeletype(uint8_t ch);

// --- Keyboard ---------------------------------------------------------------------------

// Function 01h: true when a key waits; `key` gets (scan << 8 | ascii) without taking it.
bool KeyWaiting(uint16_t* key = nullptr);
// Function 00h: wait for a key (through the idle call) and take it.
uint16_t ReadKey();
// Function 02h: the shift-state byte at 0040:0017.
uint8_t ShiftFlags();

// Keyboard buffer producer side (the console host, the headless script). False when full.
bool PushKey(uint16_t key);
void SetShiftFlags(uint8_t flags);

}  // namespace bios
