/*
 * Turns the layout XML into plain values in three stages: the bytes are read and decoded, pugixml
 * parses them, and the elements directly under the root are matched by name and ID. Each match is
 * read into a fresh struct and laid over what earlier elements for the same control gave. The
 * result is collected in a local and handed to the caller only at the end.
 */
#include "LockUiFile.h"

#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/Integers.h"
#include "text/XmlText.h"

#include <pugixml.hpp>

#include <filesystem>
#include <stdexcept>

namespace tradeshell {

namespace {

int Bound(const pugi::xml_node& node, const char* name)
{
    // A missing attribute reads as an empty text in pugixml, so it ends as 0 just like one that is
    // no number.
    return ParseInt32(node.attribute(name).value(), TIntegerTrim::Controls).value_or(0);
}

template <class Element>
void ReadBounds(const pugi::xml_node& node, Element& element)
{
    element.left = Bound(node, "Left");
    element.top = Bound(node, "Top");
    element.width = Bound(node, "Width");
    element.height = Bound(node, "Height");
}

// "True"/"False" in any letter case, or a number (0 is false); anything else keeps the default.
bool BooleanAttribute(const pugi::xml_node& node, const char* name, bool defaultValue)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return defaultValue;
    const std::string_view text = TrimControls(attribute.value());
    if (EqualsNoCaseAscii(text, "true")) return true;
    if (EqualsNoCaseAscii(text, "false")) return false;
    // The text is trimmed already, hence TIntegerTrim::None. "2" gives true, "0" false, and "yes"
    // falls through to the default.
    if (auto number = ParseInt32(text, TIntegerTrim::None)) return *number != 0;
    return defaultValue;
}

TLockUiEdit ReadEdit(const pugi::xml_node& node)
{
    TLockUiEdit edit;
    edit.present = true;
    edit.caption = node.attribute("Caption").value();
    edit.showCaption = BooleanAttribute(node, "ShowCaption", true);
    edit.captionFont = node.attribute("CaptionFont").value();
    edit.font = node.attribute("Font").value();
    ReadBounds(node, edit);
    return edit;
}

TLockUiButton ReadButton(const pugi::xml_node& node)
{
    TLockUiButton button;
    button.present = true;
    button.caption = node.attribute("Caption").value();
    button.captionFont = node.attribute("CaptionFont").value();
    ReadBounds(node, button);
    // Narrower than BooleanAttribute: a missing Visible shows the button, but a given one must be
    // "True" in some letter case, so "1" hides it.
    button.visible = EqualsNoCaseAscii(node.attribute("Visible").as_string("True"), "True");
    button.image = node.attribute("Image").as_string("Login_Btn.png");
    return button;
}

// Several elements for one control apply one after the other: each sets what it reads, but a font
// or a picture it does not name stays from the ones before.
TLockUiEdit Over(const TLockUiEdit& earlier, TLockUiEdit later)
{
    if (later.captionFont.empty()) later.captionFont = earlier.captionFont;
    if (later.font.empty()) later.font = earlier.font;
    return later;
}

TLockUiButton Over(const TLockUiButton& earlier, TLockUiButton later)
{
    if (later.captionFont.empty()) later.captionFont = earlier.captionFont;
    // A blank Image takes the earlier picture; one left out has already become "Login_Btn.png" in
    // ReadButton and is kept. The test of earlier.present matters for the first element, where
    // earlier is the default struct: without it a blank Image would turn into the default's
    // "Login_Btn.png".
    if (earlier.present && TrimControls(later.image).empty()) later.image = earlier.image;
    return later;
}

} // namespace

bool ReadLockUi(const std::string& path, TLockUi& ui, std::string* error)
{
    if (error) error->clear();
    std::string bytes;
    // Returns with error still empty, which lets the caller tell an absent file from one that does
    // not parse.
    if (!std::filesystem::is_regular_file(path) || !ReadFileBytes(path, bytes)) return false;
    pugi::xml_document doc;
    try {
        // A parse failure is thrown so that it shares the handler below with exceptions from the
        // decoding.
        const pugi::xml_parse_result parsed = ParseXmlText(doc, DecodeXmlText(bytes));
        if (!parsed) throw std::runtime_error(parsed.description());
    } catch (const std::exception& failure) {
        if (error) *error = failure.what();
        return false;
    }
    TLockUi read;
    for (const pugi::xml_node& node : doc.document_element().children()) {
        if (node.type() != pugi::node_element) continue;
        const std::string name = LowerAscii(node.name());
        const std::string id = LowerAscii(node.attribute("ID").value());
        if (name == "edit" && id == "password")
            read.password = Over(read.password, ReadEdit(node));
        else if (name == "button" && id == "lock")
            read.lock = Over(read.lock, ReadButton(node));
        else if (name == "button" && id == "exit")
            read.exit = Over(read.exit, ReadButton(node));
    }
    ui = std::move(read);
    return true;
}

} // namespace tradeshell
