// Users/User.ini [User]: when each user last opened the main window, one key per user id. A user id
// comes from a module, so it is made into a key that the INI format can hold as one line of its own:
// a "=" (which would end the key early) becomes "_", and so does a leading "[" or ";" (which would
// turn the line into a section header or a comment); line breaks become blanks.
#pragma once

#include <string>

namespace tradeshell {

// The key under which a user id is recorded.
std::string UserIniKey(const std::string& userId);

// "YYYY-MM-DD HH:NN:SS" of a date-time (days since 1899-12-30, local time).
std::string FormatDateTimeText(double dateTime);

// Creates usersDir (ending with "/") with the levels it lacks and records the time for the user id
// trimmed of blanks; nothing for an empty one. False when the file could not be written.
bool RecordUserOpened(const std::string& usersDir, const std::string& userId, double dateTime);

} // namespace tradeshell
