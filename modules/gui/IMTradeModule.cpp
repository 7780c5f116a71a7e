/*
 * Answers the IM plug-in's command query with a fixed size and, for index 0, fixed texts.
 */
#include "IMTradeModule.h"

#include <cstring>

namespace tradeshell {

namespace {

void SetSink(IStringSink* sink, const char* text)
{
    // The length is in UTF-8 bytes without the NUL: 6 for "下单".
    if (sink) sink->SetText(text, int32_t(std::strlen(text)));
}

} // namespace

void TIMTradeModule::GetCommand(int32_t index, IStringSink* name, IStringSink* caption, int32_t* size)
{
    if (size) *size = 60;
    if (index != 0) return;
    SetSink(name, "cmd_pick");
    SetSink(caption, "下单");
}

} // namespace tradeshell
