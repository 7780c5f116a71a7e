// What the module pages are made of: one TFrameGroup per page (the module frames that share a group
// name), the page's sheet in pc_Module, which keeps the page form at its own size, and the title-bar
// button that opens a page or a custom button's target. GUI thread.
#pragma once

#include "kit/PictureButton.h"

#include <tradeshell/module.h>

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace tradeshell {

struct TFrameGroup {
    std::string Name; // matched without regard to case
    bool Created = false;
    int Count = 0;
    // In module-list order; only the first is asked for a form or told of activation.
    std::vector<IModuleFrame*> Frames;
    IInterface* FirstModule = nullptr; // the first frame's module object
    QWidget* Form = nullptr;           // owned by the page's sheet
    std::string TradeTypeID;
    bool HasMenuButtons = false;
};

// A page of pc_Module. Its Tag is the index of its group; the form follows the sheet's size.
class TPageSheet final : public QWidget {
public:
    TPageSheet(QWidget* parent, int tag);
    int Tag() const { return m_tag; }
    // Makes form a borderless child of the sheet that fills it.
    void Embed(QWidget& form);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_tag;
    QWidget* m_form = nullptr; // a child of the sheet
};

// A module button (Group set, Key the sub-view of an IModuleMenuButtons button) or a custom button
// (Item set).
class TModuleButton final : public kit::TGxPictureButton {
public:
    using kit::TGxPictureButton::TGxPictureButton;
    TFrameGroup* Group = nullptr;
    const TCustomButtonItem* Item = nullptr;
    std::string Key;
};

} // namespace tradeshell
