/*
 * Keeps the login window's memory and reads the automatic login, both as INI files through
 * QSettings.
 */
#include "LoginSettings.h"

#include <QSettings>
#include <QString>

namespace demosys {

namespace {

std::string Value(const QSettings& ini, const char* key)
{
    // A missing file or key ends up as an empty string, so callers test only for empty. Blanks
    // around the value are dropped, for AutoPassword too.
    return ini.value(QString::fromUtf8(key)).toString().trimmed().toStdString();
}

// The two parts are joined as they are, so the folder must end with its separator: "Users/" gives
// "Users/Login.ini".
QString Path(const std::string& folder, const char* file) { return QString::fromStdString(folder + file); }

} // namespace

TRemembered ReadRemembered(const std::string& userDir)
{
    const QSettings ini(Path(userDir, "Login.ini"), QSettings::IniFormat);
    return {Value(ini, "Login/LastTraderID"), Value(ini, "Login/LastWay")};
}

void WriteRemembered(const std::string& userDir, const TRemembered& remembered)
{
    QSettings ini(Path(userDir, "Login.ini"), QSettings::IniFormat);
    ini.setValue("Login/LastTraderID", QString::fromStdString(remembered.TraderID));
    ini.setValue("Login/LastWay", QString::fromStdString(remembered.Way));
    ini.sync();
}

std::optional<TCredentials> ReadAutoLogin(const std::string& programDir)
{
    const QSettings ini(Path(programDir, "Demo.ini"), QSettings::IniFormat);
    TCredentials credentials{Value(ini, "Login/AutoTraderID"), Value(ini, "Login/AutoPassword")};
    if (credentials.TraderID.empty() || credentials.Password.empty()) return std::nullopt;
    return credentials;
}

} // namespace demosys
