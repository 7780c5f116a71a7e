// The build version this test program is compiled with, in place of the project's: four numbers
// of different lengths, the last at the top of its 16 bits.
#pragma once
#define TRADESHELL_VERSION_MAJOR 10
#define TRADESHELL_VERSION_MINOR 200
#define TRADESHELL_VERSION_PATCH 3000
#define TRADESHELL_VERSION_TWEAK 65535
