// The LCOPY program: copies a file or, with /R, a directory tree into a directory.
#pragma once

int LcopyMain(int argc, char** argv);
