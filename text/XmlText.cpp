/*
 * Loads the text with pugixml, then visits each node and attribute of the tree and rewrites the
 * names and values that are not valid UTF-8.
 */
#include "XmlText.h"

#include "Encoding.h"

namespace tradeshell {

namespace {

template <typename TItem>
void Repair(TItem item)
{
    if (!IsValidUtf8(item.name())) item.set_name(ReplaceInvalidUtf8(item.name()).c_str());
    if (!IsValidUtf8(item.value())) item.set_value(ReplaceInvalidUtf8(item.value()).c_str());
}

} // namespace

pugi::xml_parse_result ParseXmlText(pugi::xml_document& doc, std::string_view utf8)
{
    pugi::xml_parse_result parsed = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    // A failed parse returns before the repair, so callers must check the result before using the
    // document.
    if (!parsed) return parsed;
    // Without recursion: a hostile file may nest deeper than the stack allows.
    pugi::xml_node node = doc.first_child();
    while (node) {
        Repair(node);
        for (pugi::xml_attribute attribute : node.attributes()) Repair(attribute);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        // Null here means the climb went past the document node, which ends the walk.
        if (node) node = node.next_sibling();
    }
    return parsed;
}

} // namespace tradeshell
