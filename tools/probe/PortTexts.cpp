/*
 * Keeps the Port texts of one server entry and of its hosts as they are written, so that a failed
 * port can be explained. The constructor reads the file once and fills both fields, and Problem
 * only looks at them afterwards. A file that cannot be read, decoded or parsed leaves the fields
 * empty, and Problem then reports nothing.
 */
#include "PortTexts.h"

#include "net/HostAddress.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/Integers.h"
#include "text/XmlText.h"

#include <pugixml.hpp>

namespace tradeshell {

namespace {

std::optional<std::string> AttributeText(const pugi::xml_node& node)
{
    const pugi::xml_attribute port = node.attribute("Port");
    // A missing attribute gives nullopt and Port="" gives an empty string, so that Describe can
    // word the two differently.
    if (!port) return std::nullopt;
    return std::string(port.value());
}

// Read as the network configuration reads numbers.
bool IsNumber(std::string_view text) { return ParseInt32(text, TIntegerTrim::Controls).has_value(); }

std::string Describe(const char* whose, const std::optional<std::string>& text)
{
    if (!text) return std::string(whose) + " has no Port";
    return std::string(whose) + " Port \"" + *text + "\" is not a number";
}

} // namespace

TPortTexts::TPortTexts(const std::string& path, int32_t entryIndex)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return;
    pugi::xml_document doc;
    try {
        const std::string text = DecodeXmlText(bytes);
        if (!ParseXmlText(doc, text)) return;
    } catch (const std::exception&) {
        return;
    }
    int32_t index = 0;
    for (pugi::xml_node node : doc.document_element().children()) {
        // The type test comes first, so comments between the entries do not advance index: with a
        // comment before two entries, entryIndex 1 is still the second entry.
        if (node.type() != pugi::node_element || index++ != entryIndex) continue;
        m_entryPort = AttributeText(node);
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element && EqualsNoCaseAscii(child.name(), "Host"))
                m_hostPorts.push_back(AttributeText(child));
        return;
    }
}

std::string TPortTexts::Problem(const THostItem& host, int32_t index) const
{
    // A port from the URL, or one that was read (a number out of range is the socket's to name).
    int32_t urlPort = 0;
    if (index < 0 || size_t(index) >= m_hostPorts.size() || PortFromUrl(host.URL ? host.URL : "", urlPort)) return {};
    const std::optional<std::string>& own = m_hostPorts[size_t(index)];
    if (own && IsNumber(*own)) return {};
    // Host Port "abc" is no problem beside an entry Port "7000"; both texts must fail before a
    // reason is given.
    if (m_entryPort && IsNumber(*m_entryPort)) return {};
    return "unreadable port: " + Describe("the host", own) + " and " + Describe("the server entry", m_entryPort);
}

} // namespace tradeshell
