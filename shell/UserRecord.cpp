/*
 * Turns a day-count date-time into text and stores it under the user's key in an ini file.
 */
#include "shell/UserRecord.h"

#include "text/Ascii.h"
#include "text/IniFile.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace tradeshell {

namespace {

constexpr double kUnixEpochAsDateTime = 25569.0; // 1970-01-01 counted from 1899-12-30
constexpr double kMillisecondsPerDay = 86400000.0;

} // namespace

std::string FormatDateTimeText(double dateTime)
{
    // The date-time is local time: read its parts back as UTC so that no time zone shifts them.
    const long long ms = std::llround((dateTime - kUnixEpochAsDateTime) * kMillisecondsPerDay);
    // Rounds down before 1970 as well: -1 ms gives (-1 - 999) / 1000 = -1, thus 23:59:59 of the
    // day before, where plain division would give 0. A date-time of 25569.5 gives 43200 s and the
    // text 1970-01-01 12:00:00.
    const auto seconds = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

bool RecordUserOpened(const std::string& usersDir, const std::string& userId, double dateTime)
{
    std::error_code ignored;
    // An error is dropped here; the result comes from UpdateFile alone.
    std::filesystem::create_directories(usersDir, ignored);
    const std::string key(TrimControls(userId));
    if (key.empty()) return true;
    TIniFile file(usersDir + "User.ini");
    file.WriteString("User", key, FormatDateTimeText(dateTime));
    return file.UpdateFile();
}

} // namespace tradeshell
