// Tfrm_Main: the shell's one top-level window. Borderless, it draws its own title bar (pl_Title),
// holds one page per module in pc_Module and carries a status bar (pl_StatusBar); the start-up
// creates it once the services exist and from then on it owns the visible life of the process.
//
// Its frame mode is fixed at creation from the configuration: work-area (the window fills the work
// area), single-mode (the configured geometry, dragged by its title), MinWindow (single-mode that
// never maximises), max-screen (single-market mode: the MaxScreen geometry at first show) and
// embedded (a host program's window is its parent). Restricted mode (LoginState 2) goes with any of
// them and takes away the status bar, the system menu and MinWindow.
//
// Its mailbox handle is the address of the window for the framework: 0x500-0xB00 arrive there
// (MainMessages.h). The module pages and buttons, the status bar and the host of embedded mode are
// parts handed in with TMainWindowParams (MainWindowParts.h). The frame operations live in
// MainWindowFrame.cpp. Closing asks first, saves the window settings and then leaves the process
// through the injected way out. GUI thread only.
#pragma once

#include "messages/Mailbox.h"
#include "shell/MainWindowParts.h"
#include "shell/ShellTexts.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QStackedWidget;
class QLabel;

namespace tradeshell {

namespace kit {
class TGxContainer;
class TGxPanel;
class TGxPictureButton;
} // namespace kit

class TFrameResizer;
class TMainMessages;
class TMainTitleBar;


class Tfrm_Main final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Maximised READ Maximised)
    Q_PROPERTY(bool MinWindowMode READ MinWindowMode)
    Q_PROPERTY(QRect RestoreBounds READ RestoreBounds)
    Q_PROPERTY(bool FirstActivation READ FirstActivation WRITE SetFirstActivation)
    Q_PROPERTY(bool Activated READ Activated)
    Q_PROPERTY(qlonglong HostWindow READ HostWindow)
    Q_PROPERTY(qlonglong PeerWindow READ PeerWindow)
    Q_PROPERTY(tradeshell::Tfrm_Main::TFrameMode FrameMode READ FrameMode)
    Q_PROPERTY(bool Restricted READ IsRestricted)
    Q_PROPERTY(bool ResizeArmed READ ResizeArmed)
    Q_PROPERTY(QString DefaultHint READ DefaultHint)
    Q_PROPERTY(QString DefModule READ DefModule)
    Q_PROPERTY(int AnalyseMarketPos READ AnalyseMarketPos)
    Q_PROPERTY(qlonglong Handle READ Handle)

public:
    enum class TFrameMode { fmWorkArea, fmSingleMode, fmMinWindow, fmMaxScreen, fmEmbedded };
    Q_ENUM(TFrameMode)

    // Runs the creation steps; the window is shown by the caller.
    explicit Tfrm_Main(TMainWindowParams params);
    ~Tfrm_Main() override;

    // ---- State.
    bool Maximised() const { return m_maximised; }
    bool MinWindowMode() const { return m_minWindowMode; }
    QRect RestoreBounds() const { return m_restoreBounds; }
    bool FirstActivation() const { return m_firstActivation; }
    // Cleared by the pages part when the first module page is activated.
    void SetFirstActivation(bool first) { m_firstActivation = first; }
    bool Activated() const { return m_activated; }
    intptr_t HostWindow() const { return m_hostWindow; }
    intptr_t PeerWindow() const { return m_peerWindow; }
    // Recorded when a peer program announces its window.
    void SetPeerWindow(intptr_t window) { m_peerWindow = window; }
    TFrameMode FrameMode() const { return m_frameMode; }
    bool IsEmbedded() const { return m_hostWindow != 0; }
    // LoginState 2.
    bool IsRestricted() const;
    // Neither single-market mode nor restricted.
    bool StatusBarAllowed() const;
    bool ResizeArmed() const;
    QString DefaultHint() const { return m_defaultHint; }
    QString DefModule() const { return m_defModule; }
    int AnalyseMarketPos() const { return m_analyseMarketPos; }
    // The mailbox handle the framework services send 0x500-0xB00 to; 0 without a mailbox.
    TMailHandle Handle() const { return m_handle; }
    // The handle other programs know the window by (its native window id), which the texts to a
    // host or peer carry. Asking for it makes the native window.
    intptr_t PublishedHandle() { return static_cast<intptr_t>(winId()); }

    // ---- Operations of the window (MainWindowFrame.cpp).
    void DrawCaption();
    void LoadWindowButtons();
    void ApplyMaxScreenLayout();
    void SaveMaxScreenLayout();
    void EnterFullScreen();
    void LeaveFullScreen();
    // bt_Max2Click: maximise or restore; ignored when embedded and in MinWindow mode.
    void ToggleMaximised();
    // The height the framework asks for (0xB00 with lParam 2), with the window's updates held.
    void SetWindowHeight(int height);
    // The first action of the main-window service's list whose name is name, letter case
    // ignored, is triggered; false when there is none.
    bool ExecuteActionByName(std::string_view name);

    // ---- What the parts build on.
    TModuleService& Modules() const { return m_params.modules; }
    TSkinService& Skins() const { return m_params.skins; }
    IMainPages& PagesPart() const;
    IMainStatusBar& StatusBarPart() const;
    QStackedWidget* ModulePages() const { return m_pc_Module; }
    kit::TGxPanel* StatusBarPanel() const { return m_pl_StatusBar; }
    kit::TGxPanel* TitlePanel() const;
    TMainTitleBar& TitleBar() const { return *m_title; }
    kit::TGxPictureButton* SysMenuButton() const;
    kit::TGxPictureButton* SkinButton() const;
    // The way out the start-up handed in; empty in a window made without one.
    const TWayOut& WayOut() const { return m_params.wayOut; }

protected:
    void showEvent(QShowEvent* event) override;    // FormShow
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery and FormClose
    void resizeEvent(QResizeEvent* event) override; // WM_SIZE
    bool event(QEvent* event) override;            // FormActivate

private:
    static constexpr uint32_t kFrameDesignColor = 0x8B8B8B;
    // The status bar's design colours (0x00BBGGRR), which the skin may replace.
    static constexpr uint32_t kStatusBarDesignBackground = 0x272523;
    static constexpr uint32_t kStatusBarDesignFrame = 0x797979;
    static constexpr uint32_t kStatusBarDesignText = 0x808080;

    void BuildComponents(); // MainWindowComponents.cpp
    void FormCreate();
    void InitialiseLayout();
    void ApplyTitleSkin();
    void FormClose();
    void SetMaximisedState(bool maximised);
    QRect WorkArea() const;

    TMainWindowParams m_params;
    TFrameMode m_frameMode = TFrameMode::fmWorkArea;
    bool m_maximised = false;
    bool m_minWindowMode = false;
    QRect m_restoreBounds;
    bool m_firstActivation = true;
    bool m_activated = false;
    intptr_t m_hostWindow = 0;
    intptr_t m_peerWindow = 0;
    QString m_defaultHint, m_defModule;
    int m_analyseMarketPos = 2;

    kit::TGxContainer* m_cn_Main = nullptr;
    TMainTitleBar* m_title = nullptr;
    QWidget* m_pnlLeftSide = nullptr;
    kit::TGxContainer* m_cn_Module = nullptr;
    kit::TGxPanel* m_pnlTempTitle = nullptr;
    QStackedWidget* m_pc_Module = nullptr;
    kit::TGxPanel* m_pl_StatusBar = nullptr;
    TFrameResizer* m_resizer = nullptr;

    std::unique_ptr<TMainMessages> m_messages;
    TMailHandle m_handle = 0;
    std::unique_ptr<QObject> m_hintFilter;
};

} // namespace tradeshell
