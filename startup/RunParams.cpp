/*
 * Turns command-line texts into a record of C string pointers backed by strings that the holder
 * owns. The parsing constructor and Assign both fill those strings first and then call Point,
 * which aims the record at them. Pointers taken from the record are therefore good only while the
 * holder lives and until the next Assign.
 */
#include "RunParams.h"

#include "text/Ascii.h"
#include "text/Integers.h"

namespace tradeshell {

namespace {

// The value is already trimmed; a text that is no decimal 32-bit integer gives 0.
int32_t DecimalOrZero(const std::string& text) { return ParseInt32(text, TIntegerTrim::None).value_or(0); }

} // namespace

TRunParamsHolder::TRunParamsHolder() { Point(); }

TRunParamsHolder::TRunParamsHolder(const std::vector<std::string>& parameters)
{
    auto value = [&](size_t number) {
        return number <= parameters.size() ? ParameterValue(parameters[number - 1]) : std::string();
    };
    int32_t mode = DecimalOrZero(value(1));
    // A mode outside 0 to 255 becomes 0 instead of being cut to its low byte: 300 gives 0, not 44.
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
    std::string_view value(parameter);
    return std::string(TrimControls(eq == std::string::npos ? value : value.substr(eq + 1)));
}

void TRunParamsHolder::Point()
{
    // Assigning a string can move its buffer, so this must run after every change to the four
    // texts.
    m_record.Param2 = m_param2.c_str();
    m_record.Param3 = m_param3.c_str();
    m_record.StartModule = m_startModule.c_str();
    m_record.Param6 = m_param6.c_str();
}

} // namespace tradeshell
