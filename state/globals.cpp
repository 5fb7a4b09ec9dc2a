// The program-wide values of the file manager; StartUp sets them on every entry.
#include "state/config.h"

namespace krilmain {

Config Cfg;
std::string HomeDir;
bool SnowCheck = false;
bool GreyPalette = false;
bool TickMarks = false;
uint8_t* WorkBuffer = nullptr;
uint8_t* UserScreen = nullptr;
uint8_t* ScratchScreen = nullptr;

}  // namespace krilmain
