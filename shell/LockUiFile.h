// LockUI.xml: an installation's own layout of the lock window's password edit and its two buttons.
// Read into plain values here; the window applies them. An element that is present sets every
// attribute it reads, so bounds left out become 0; a later element for the same control applies over
// an earlier one, keeping the fonts and the picture it does not name.
#pragma once

#include <string>

namespace tradeshell {

struct TLockUiEdit {
    bool present = false;
    std::string caption;
    bool showCaption = true;
    std::string captionFont, font; // font specification texts; empty: none
    int left = 0, top = 0, width = 0, height = 0;
};

struct TLockUiButton {
    bool present = false;
    std::string caption;
    std::string captionFont;
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    std::string image = "Login_Btn.png"; // a file of the resource folder; blank: none
};

struct TLockUi {
    TLockUiEdit password; // <Edit ID="Password">
    TLockUiButton lock;   // <Button ID="Lock">
    TLockUiButton exit;   // <Button ID="Exit">
};

// Reads the file; element names and IDs are compared without regard to case, other elements and
// IDs are ignored. False, with ui untouched, when the file is missing or is no XML; error then
// says why (empty for a missing file).
bool ReadLockUi(const std::string& path, TLockUi& ui, std::string* error = nullptr);

} // namespace tradeshell
