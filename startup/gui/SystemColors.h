// The GUI start-up's link between the control kit and the skin service: skins that name a system
// colour ("clBtnFace") get the colour the application's palette gives that part of a window.
#pragma once

#include <QPalette>

namespace tradeshell {

class TSkinService;

// Gives the skin service a copy of the palette's system colours. The palette is read once, here,
// so that look-ups from any thread never touch Qt. GUI thread, after the QApplication exists.
void InstallSystemColors(TSkinService& skins, const QPalette& palette);

} // namespace tradeshell
