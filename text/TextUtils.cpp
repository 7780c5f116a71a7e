/*
 * Reformats an eight-character date by character positions, and reads one attribute from an XML
 * command after ParseXmlText has parsed and repaired it.
 */
#include "TextUtils.h"

#include "Ascii.h"
#include "XmlText.h"

#include <pugixml.hpp>

#include <vector>

namespace tradeshell {

std::string FormatDate8(std::string_view text, char separator)
{
    // Characters, not bytes: a text with Chinese in it is never cut inside a character.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    // starts[4] and starts[6] are the byte offsets of the fifth and seventh characters, so both
    // cuts below fall between characters; this check guarantees that the two indexes exist.
    if (starts.size() != 8) return std::string(text);
    std::string result(text.substr(0, starts[4]));
    result += separator;
    result += text.substr(starts[4], starts[6] - starts[4]);
    result += separator;
    result += text.substr(starts[6]);
    return result;
}

std::string ReadOrderAttribute(std::string_view xmlUtf8, std::string_view attribute,
                               std::string_view defaultValue)
{
    std::string result(defaultValue);
    pugi::xml_document doc;
    if (!ParseXmlText(doc, xmlUtf8))
        return result;
    std::string name(attribute);
    for (pugi::xml_node node : doc.document_element().children()) {
        if (node.type() != pugi::node_element || !EqualsNoCaseAscii(node.name(), "Order")) continue;
        pugi::xml_attribute found = node.attribute(name.c_str());
        // Assigned anew for each match, so a last Order without the attribute gives the default,
        // not an earlier one's value.
        result = found ? found.value() : std::string(defaultValue);
    }
    return result;
}

} // namespace tradeshell
