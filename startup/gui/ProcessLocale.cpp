/*
 * Fixes the process's number and date conventions.
 */
#include "ProcessLocale.h"

#include <QLocale>

#include <clocale>

namespace tradeshell {

void SetProcessLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt's default locale leaves the C library's alone, so this needs its own call.
    std::setlocale(LC_NUMERIC, "C");
}

QString ShortDateText(const QDate& date)
{
    return QLocale().toString(date, QString::fromLatin1(kShortDateFormat));
}

} // namespace tradeshell
