// What the main window reads from a command text before anything needs a window: the text from
// GBK, the action and every attribute of the commands it accepts (TCopyDataCommands).
#pragma once

#include "text/Encoding.h"
#include "text/TextUtils.h"

#include <string>
#include <string_view>

namespace tradeshell::fuzz {

inline void ReadCommandText(std::string_view gbkText)
{
    const std::string xml = Gb18030ToUtf8(gbkText);
    for (const char* name : {"action", "mainHandle", "stkLabel", "bid", "ask", "value", "handle"})
        ReadOrderAttribute(xml, name, "");
}

} // namespace tradeshell::fuzz
