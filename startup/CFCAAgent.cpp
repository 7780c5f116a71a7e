/*
 * Loads the Config section of CFCA.ini during construction and exposes it as a record of raw
 * pointers into this object's own strings and ini file.
 */
#include "SystemConfig.h"

#include <filesystem>

namespace tradeshell {

TCFCAAgentHolder::TCFCAAgentHolder(std::string programDir)
    : m_file(std::make_unique<TIniFile>(programDir + "CFCA.ini"))
{
    const std::string section = "Config";
    const TIniFile& ini = *m_file;
    m_subjectDN = ini.ReadString(section, "SubjectDN", "");
    m_issuerDN = ini.ReadString(section, "IssuerDN", "");
    m_serialNum = ini.ReadString(section, "SerialNum", "");
    m_sm2CSPName = ini.ReadString(section, "SM2CSPName", "");
    m_algorithm = ini.ReadString(section, "Algorithm", "SHA-1");
    m_record.CANeed = ini.ReadBool(section, "CANeed", true);
    m_record.Reserved = false;
    m_cfcaHttp = ini.ReadString(section, "CFCAHttp", "");
    // A value of blanks counts as missing. The file names are appended directly, so programDir
    // must end with its separator.
    if (TrimBlanks(m_cfcaHttp).empty()) {
        // An installation may ship the certificate page next to the program instead.
        std::string page = programDir + "CFCA.html";
        std::error_code ec;
        if (std::filesystem::is_regular_file(page, ec)) m_cfcaHttp = page;
    }

    // The pointers are taken last, once every string has its final value. Assigning to one of the
    // strings afterwards could leave its c_str() pointer dangling.
    m_record.ConfigFile = m_file.get();
    m_record.SubjectDN = m_subjectDN.c_str();
    m_record.IssuerDN = m_issuerDN.c_str();
    m_record.SerialNum = m_serialNum.c_str();
    m_record.SM2CSPName = m_sm2CSPName.c_str();
    m_record.Algorithm = m_algorithm.c_str();
    m_record.CFCAHttp = m_cfcaHttp.c_str();
}

} // namespace tradeshell
