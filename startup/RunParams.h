// The six command-line parameters as the shell keeps them (TRunParams) and their parsing.
#pragma once

#include <tradeshell/records.h>

#include <string>
#include <vector>

namespace tradeshell {

class TRunParamsHolder {
public:
    TRunParamsHolder();
    // Parameters 1 to 6 (the program name not included); missing ones are empty. Each may be
    // written name=value: only the text after the first "=" counts, trimmed.
    explicit TRunParamsHolder(const std::vector<std::string>& parameters);

    TRunParamsHolder(const TRunParamsHolder&) = delete;
    TRunParamsHolder& operator=(const TRunParamsHolder&) = delete;

    const TRunParams& Record() const { return m_record; }
    // Takes a copy of a record (its texts are copied).
    void Assign(const TRunParams& source);

    uint8_t Mode() const { return m_record.Mode; }
    const std::string& Param2() const { return m_param2; }
    const std::string& Param3() const { return m_param3; }
    const std::string& StartModule() const { return m_startModule; }
    int32_t Param5() const { return m_record.Param5; }
    const std::string& Param6() const { return m_param6; }

    // The value of one parameter as the shell reads it.
    static std::string ParameterValue(const std::string& parameter);

private:
    void Point();

    TRunParams m_record{};
    std::string m_param2, m_param3, m_startModule, m_param6;
};

} // namespace tradeshell
