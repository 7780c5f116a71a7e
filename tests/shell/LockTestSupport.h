// What the lock-screen tests share: message boxes that record what they were asked and answer as
// told (optionally acting while "shown"), pictures written into a temporary program folder, and the
// password digest the login module would store.
#pragma once

#include "messages/MessageBoxes.h"
#include "support/TempDir.h"

#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace tradeshell::test {

class TRecordingBoxes final : public IMessageBoxes {
public:
    int32_t ShowInfo(std::string_view text) override { return Record("info", text); }
    int32_t ShowSuccess(std::string_view text) override { return Record("success", text); }
    int32_t ShowError(std::string_view text) override { return Record("error", text); }
    int32_t ShowWarning(std::string_view text) override { return Record("warning", text); }
    int32_t Confirm(std::string_view text, int32_t buttonSet) override
    {
        Record("confirm" + std::to_string(buttonSet), text);
        return confirmAnswer;
    }
    void ShowWait(std::string_view text, int32_t) override { Record("wait", text); }
    void HideWait(bool) override {}
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction, bool stay) override
    {
        Record(std::string("popup") + (stay ? "(stay)" : ""), std::string(title) + "|" + std::string(text));
    }

    std::vector<std::string> shown;
    int32_t confirmAnswer = 0;
    std::function<void()> whileShown; // runs inside every box, as a modal loop would

private:
    int32_t Record(const std::string& kind, std::string_view text)
    {
        shown.push_back(kind + ":" + std::string(text));
        if (whileShown) whileShown();
        return 1;
    }
};

// Installs the boxes for the scope of a test.
class TInstalledBoxes {
public:
    explicit TInstalledBoxes(IMessageBoxes& boxes) { SetMessageBoxes(&boxes); }
    ~TInstalledBoxes() { SetMessageBoxes(nullptr); }
    TInstalledBoxes(const TInstalledBoxes&) = delete;
    TInstalledBoxes& operator=(const TInstalledBoxes&) = delete;
};

// A picture of one colour in the program folder's Resource/.
inline void WritePicture(const TTempDir& dir, const std::string& name, int width, int height, Qt::GlobalColor color,
                         const char* format)
{
    dir.WriteBytes("Resource/.keep", "");
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    picture.save(QString::fromStdString(dir.PathOf("Resource/" + name)), format);
}

} // namespace tradeshell::test
