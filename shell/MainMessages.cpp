/*
 * Turns a message number and its two parameters into a call on the window, its status bar or its
 * pages. HandleMessage chooses by the number and passes frame requests on to FrameRequest, which
 * chooses again by lParam. Text parameters go through TextAt, and Trace writes the effect to the
 * debug sink. No state is kept between messages, and a number that is not known is dropped without
 * a trace.
 */
#include "shell/MainMessages.h"

#include "modules/ModuleService.h"
#include "shell/MainWindow.h"
#include "startup/DebugSink.h"

#include <QAbstractButton>

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>

namespace tradeshell {

namespace {

// The text a message's wParam points at through a const char*; empty for 0.
std::string_view TextAt(intptr_t address)
{
    if (address == 0) return {};
    // wParam is the address of a pointer, not of the text: if it is the address of p and p points
    // to "ABC", the result is a view of "ABC". Nothing is copied, so the view is good only while
    // the sender keeps the text.
    const char* text = *reinterpret_cast<const char* const*>(address);
    return text ? std::string_view(text) : std::string_view();
}

void Trace(uint32_t message, intptr_t wParam, intptr_t lParam, std::string_view effect)
{
    if (!DebugSinkEnabled()) return;
    char head[96];
    // The longest head is 19 + 8 + 8 + 20 + 8 + 20 + 2 = 85 characters, which fits in 96; the
    // effect, which can be long, is added as a string and is not cut.
    std::snprintf(head, sizeof head, "SYS Main message 0x%X wParam=%lld lParam=%lld: ", message,
                  static_cast<long long>(wParam), static_cast<long long>(lParam));
    DebugOutput(std::string(head) + std::string(effect));
}

} // namespace

intptr_t TMainMessages::HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    IMainStatusBar& statusBar = m_window.StatusBarPart();
    switch (message) {
    case kMainLinkActivity:
        Trace(message, wParam, lParam, "link activity");
        statusBar.ShowLinkActivity(m_window, wParam, lParam);
        break;
    case kMainStatusText: {
        std::string_view text = TextAt(wParam);
        Trace(message, wParam, lParam, std::string(lParam == 1 ? "error text \"" : "status text \"") + std::string(text) + "\"");
        statusBar.ShowStatusText(m_window, text, lParam == 1);
        break;
    }
    case kMainProgress:
        Trace(message, wParam, lParam, "progress");
        statusBar.ShowProgress(m_window, wParam, lParam);
        break;
    case kMainNewMessage:
        if (m_window.IsEmbedded()) {
            Trace(message, wParam, lParam, "new message, ignored in embedded mode");
            break;
        }
        Trace(message, wParam, lParam, "new message");
        statusBar.StartNewMessage(m_window);
        break;
    case kMainExecuteAction: {
        // Tested apart from an unknown name, so that the trace can tell the two; an address whose
        // pointer is null still gives an empty name and goes on to the lookup.
        if (wParam == 0) {
            Trace(message, wParam, lParam, "no action name");
            break;
        }
        // A copy, since the trace below needs the name after the action has run.
        std::string name(TextAt(wParam));
        const bool found = m_window.ExecuteActionByName(name);
        Trace(message, wParam, lParam, "action \"" + name + (found ? "\" executed" : "\" not found"));
        break;
    }
    case kMainFullScreen:
        if (lParam == 1) {
            Trace(message, wParam, lParam, "enter full screen");
            m_window.EnterFullScreen();
        } else if (lParam == 0) {
            Trace(message, wParam, lParam, "leave full screen");
            m_window.LeaveFullScreen();
        } else {
            Trace(message, wParam, lParam, "nothing");
        }
        break;
    case kMainFrame: FrameRequest(wParam, lParam); break;
    case kMainHotKey:
        Trace(message, wParam, lParam, "tray toggle");
        statusBar.ToggleTray(m_window, wParam);
        break;
    default: break;
    }
    return 0;
}

void TMainMessages::FrameRequest(intptr_t wParam, intptr_t lParam)
{
    switch (lParam) {
    case kFrameApplyMaxScreen:
        Trace(kMainFrame, wParam, lParam, "apply the max-screen layout");
        m_window.ApplyMaxScreenLayout();
        break;
    case kFrameSaveMaxScreen:
        Trace(kMainFrame, wParam, lParam, "save the max-screen layout");
        m_window.SaveMaxScreenLayout();
        break;
    case kFrameHeight:
        // A height no window can have is brought into range first; the resize then applies the minimum.
        m_window.SetWindowHeight(static_cast<int>(std::clamp<intptr_t>(wParam, 0, QWIDGETSIZE_MAX)));
        // Read back after the resize, so the trace shows the height the window took, not the one
        // asked for.
        Trace(kMainFrame, wParam, lParam, "window height " + std::to_string(m_window.height()));
        break;
    case kFrameFindButton: {
        std::string caption(TextAt(wParam));
        QAbstractButton* button = m_window.PagesPart().FindTitleButton(m_window, caption);
        Trace(kMainFrame, wParam, lParam,
              "title button \"" + caption + "\" " +
                  (button ? "found: " + button->objectName().toStdString() : std::string("not found")));
        break;
    }
    default: Trace(kMainFrame, wParam, lParam, "nothing"); break;
    }
}

} // namespace tradeshell
