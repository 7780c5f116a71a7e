#include "RunParams.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tradeshell {

namespace {

// Spaces and control characters at either end, as the platform trims texts.
std::string TrimText(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// A decimal integer with an optional sign that fits 32 bits; anything else gives 0.
int32_t DecimalOrZero(const std::string& text)
{
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i >= text.size()) return 0;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return 0;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
    return int32_t(v);
}

} // namespace

TRunParamsHolder::TRunParamsHolder() { Point(); }

TRunParamsHolder::TRunParamsHolder(const std::vector<std::string>& parameters)
{
    auto value = [&](size_t number) {
        return number <= parameters.size() ? ParameterValue(parameters[number - 1]) : std::string();
    };
    int32_t mode = DecimalOrZero(value(1));
    m_record.Mode = (mode >= 0 && mode <= 255) ? uint8_t(mode) : 0;
    m_param2 = value(2);
    m_param3 = value(3);
    m_startModule = value(4);
    m_record.Param5 = DecimalOrZero(value(5));
    m_param6 = value(6);
    Point();
}

void TRunParamsHolder::Assign(const TRunParams& source)
{
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    // Copy the texts first: source may be this holder's own record.
    std::string param2 = text(source.Param2), param3 = text(source.Param3);
    std::string startModule = text(source.StartModule), param6 = text(source.Param6);
    m_record.Mode = source.Mode;
    m_record.Param5 = source.Param5;
    m_param2 = std::move(param2);
    m_param3 = std::move(param3);
    m_startModule = std::move(startModule);
    m_param6 = std::move(param6);
    Point();
}

std::string TRunParamsHolder::ParameterValue(const std::string& parameter)
{
    size_t eq = parameter.find('=');
    return TrimText(eq == std::string::npos ? parameter : parameter.substr(eq + 1));
}

void TRunParamsHolder::Point()
{
    m_record.Param2 = m_param2.c_str();
    m_record.Param3 = m_param3.c_str();
    m_record.StartModule = m_startModule.c_str();
    m_record.Param6 = m_param6.c_str();
}

} // namespace tradeshell
