// What the main window reads from a command text before anything needs a window: the text from
// GBK, the action and every attribute of the commands it accepts (TCopyDataCommands). What it reads
// goes on to modules and traces, so it must be valid UTF-8 whatever the text held (character
// references included).
#pragma once

#include "text/Encoding.h"
#include "text/TextUtils.h"

#include <string>
#include <string_view>

namespace tradeshell::fuzz {

inline void ReadCommandText(std::string_view gbkText)
{
    const std::string xml = Gb18030ToUtf8(gbkText);
    if (!IsValidUtf8(xml)) __builtin_trap();
    for (const char* name : {"action", "mainHandle", "stkLabel", "bid", "ask", "value", "handle"})
        if (!IsValidUtf8(ReadOrderAttribute(xml, name, ""))) __builtin_trap();
}

} // namespace tradeshell::fuzz
