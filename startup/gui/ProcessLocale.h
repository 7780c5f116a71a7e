// The program's locale, for this process only: the user's system-wide regional settings are never
// changed. Texts follow Chinese (China), dates read 2024-03-05, and numbers are always written and
// read with the C rules ("1.5"), whatever the user's settings say.
#pragma once

#include <QDate>
#include <QString>

namespace tradeshell {

inline constexpr char kShortDateFormat[] = "yyyy-MM-dd";
inline constexpr char kDateSeparator = '-';

// QLocale's default becomes Chinese (China) and the C library's LC_NUMERIC "C". Call it right after
// the QApplication exists, which has set the C library's locale from the environment. GUI thread,
// before any other thread exists.
void SetProcessLocale();

// The date in the short date format: "2024-03-05".
QString ShortDateText(const QDate& date);

} // namespace tradeshell
