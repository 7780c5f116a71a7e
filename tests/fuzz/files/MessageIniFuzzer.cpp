// Message.ini and Lang/WordList.ini (the input's first two parts; the third is one more id to look
// up) through their readers: the pop-up notice fills itself from Message.ini for every id the file
// names, and the message table takes its texts from the word list, which are then formatted.
#include "FuzzSupport.h"
#include "QtFuzzApplication.h"

#include "messages/MessageTexts.h"
#include "messages/gui/MessageWindow.h"
#include "text/Encoding.h"
#include "text/IniFile.h"

#include <string>

using namespace tradeshell;
using namespace tradeshell::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartQtApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> parts = SplitInput(data, size, 3);
    const TFuzzFolder& folder = TFuzzFolder::Get();
    const std::string messagesPath = folder.Write("Message.ini", parts[0]);
    folder.Write("Lang/WordList.ini", parts[1]);

    std::vector<std::string> ids{std::string(parts[2])};
    const TIniFile messages(messagesPath);
    for (const char* section : {"Title", "TEXT", "RES"})
        for (const auto& [id, value] : messages.ReadSection(section)) ids.push_back(id);
    {
        TfrmMessage notice(folder.Dir(), nullptr);
        for (const std::string& id : ids) {
            notice.Fill("#Msg " + id, "", true, {});
            FUZZ_CHECK(!notice.Title().isEmpty());
        }
    }

    LoadMessageTexts(folder.Dir());
    for (const auto& [name, text] : AllMessageTexts()) {
        FUZZ_CHECK(IsValidUtf8(text));
        const std::string formatted = FormatMessageText(text, "<argument>");
        const size_t at = text.find("%s");
        FUZZ_CHECK(formatted.size() == text.size() + (at == std::string::npos ? 0 : 8));
    }
    return 0;
}
