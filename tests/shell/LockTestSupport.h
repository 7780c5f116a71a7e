// What the lock-screen tests share: the recording message boxes installed for a test, pictures
// written into a temporary program folder, a skin with chosen colours, and the guard against
// leaving the process outside a death test.
#pragma once

#include "messages/MessageBoxes.h"
#include "support/RecordingBoxes.h"
#include "support/TempDir.h"

#include <tradeshell/services.h>

#include <QImage>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace tradeshell::test {

// A skin with the colours a test sets; every other look-up gives its default.
class TColorSkin final : public ISkinService {
public:
    std::map<std::string, uint32_t> colors;
    int colorLookUps = 0;

    int32_t QueryInterface(const TGuid&, void**) override { return kResultNoInterface; }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    void ApplySkin(QWidget*) override {}
    uint32_t GetColor(const char* id, uint32_t defaultColor) override
    {
        ++colorLookUps;
        auto found = colors.find(id);
        return found == colors.end() ? defaultColor : found->second;
    }
    int32_t GetStyleInt(const char*, int32_t defaultValue) override { return defaultValue; }
    void GetStyleText(const char*, const char*, IStringSink*) override {}
};

// Lets the calling death test end the process through LeaveProcess (LeaveGuard.cpp).
void AllowLeavingProcess();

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
