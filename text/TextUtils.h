// Small text functions of the main window's command exchange.
#pragma once

#include <string>
#include <string_view>

namespace tradeshell {

// "20240305" becomes "2024-03-05" (the shell's locale writes dates yyyy-MM-dd). A text that is
// not exactly eight characters long comes back unchanged.
std::string FormatDate8(std::string_view text, char separator = '-');

// The attribute of the last "Order" child (any letter case) of the root element of an XML
// command text in UTF-8; defaultValue when that element lacks it, when there is no such element
// or when the text does not parse.
std::string ReadOrderAttribute(std::string_view xmlUtf8, std::string_view attribute,
                               std::string_view defaultValue);

} // namespace tradeshell
