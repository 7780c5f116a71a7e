// TIMTradeModule: the trade commands the shell offers inside an IM conversation. It offers none:
// no commands and no panels, and the rest does nothing. Owned by the IM action. GUI thread.
#pragma once

#include <tradeshell/helpers.h>
#include <tradeshell/im.h>

namespace tradeshell {

class TIMTradeModule final : public TModuleObject<ITradeModule> {
public:
    int32_t GetCommandCount() override { return 0; }
    // Sets size 60; for index 0 also the name "cmd_pick" and the caption "下单".
    void GetCommand(int32_t index, IStringSink* name, IStringSink* caption, int32_t* size) override;
    void ExecuteCommand(IIMCallback*, const char*, uint8_t, const char*) override {}
    void ShowText(const char*) override {}
    int32_t GetPanelCount() override { return 0; }
    void GetPanel(int32_t, IStringSink*, int32_t*) override {}
    void CreatePanel(const char*, QWidget*, int32_t) override {}
    void CreateGroup() override {}
};

} // namespace tradeshell
