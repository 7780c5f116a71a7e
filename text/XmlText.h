// Parsing the UTF-8 text of an XML document (as DecodeXmlText makes it) with pugixml, so that the
// document holds only valid UTF-8. pugixml writes a character reference's bytes whatever it names,
// so "&#xD800;" or "&#xFFFFFFFF;" would leave bytes that are no UTF-8 in a name or value; those
// parts become U+FFFD, as in a file that claims UTF-8.
#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace tradeshell {

pugi::xml_parse_result ParseXmlText(pugi::xml_document& doc, std::string_view utf8);

} // namespace tradeshell
