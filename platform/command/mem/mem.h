// The MEM program: the memory report, from the host's real figures.
#pragma once

int MemMain(int argc, char** argv);
