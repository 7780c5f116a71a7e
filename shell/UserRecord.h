// Users/User.ini [User]: when each user last opened the main window, one key per user id. A user id
// comes from a module; the INI writer makes whatever it holds into one key of one line.
#pragma once

#include <string>

namespace tradeshell {

// "YYYY-MM-DD HH:NN:SS" of a date-time (days since 1899-12-30, local time).
std::string FormatDateTimeText(double dateTime);

// Creates usersDir (ending with "/") with the levels it lacks and records the time for the user id
// trimmed of blanks and control bytes; nothing for an empty one. False when the file could not be written.
bool RecordUserOpened(const std::string& usersDir, const std::string& userId, double dateTime);

} // namespace tradeshell
