// The program's main window, made once the framework has started. GUI thread.
#pragma once

class QWidget;

namespace tradeshell {

struct TFramework;

// Makes the main window, registers it in the mailbox as the receiver of the main-window messages
// (the module service's and the links'), shows it and keeps it in the framework. The first time it
// has painted, the debug sink gets the line "main window shown".
QWidget* CreateMainWindow(TFramework& framework);

// The debug sink's line once the main window has first painted.
inline constexpr char kMainWindowShownLine[] = "main window shown";

} // namespace tradeshell
