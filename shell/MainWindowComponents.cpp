// Tfrm_Main's components: the frame container cn_Main holding the large title of max-screen mode,
// the title bar, the left side strip and the module area with its page control, and the status bar.
#include "shell/MainWindow.h"

#include "kit/Fonts.h"
#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "shell/FrameResizer.h"
#include "shell/MainTitleBar.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QStackedWidget>

namespace tradeshell {

namespace {

constexpr uint32_t kModuleAreaColor = 0xF3F4F0;
constexpr int kStatusBarHeight = 26;
constexpr int kTempTitleHeight = 38;
constexpr int kLeftSideWidth = 20;

} // namespace

// The order of the addWidget calls on main is the order from top to bottom: large title, title
// bar, middle row, status bar. The callbacks read the window's state when they run, so this may be
// called before the frame mode and the host are known.
void Tfrm_Main::BuildComponents()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window's size is its own business (resizeEvent keeps the minimum), not the layout's.
    outer->setSizeConstraint(QLayout::SetNoConstraint);

    m_cn_Main = new kit::TGxContainer(this);
    m_cn_Main->setObjectName("cn_Main");
    m_cn_Main->SetFrameWidth(2);
    m_cn_Main->SetColor(kFrameDesignColor);
    outer->addWidget(m_cn_Main);
    auto* main = new QVBoxLayout(m_cn_Main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    m_pnlTempTitle = new kit::TGxPanel(m_cn_Main);
    m_pnlTempTitle->setObjectName("pnlTempTitle");
    m_pnlTempTitle->setFixedHeight(kTempTitleHeight);
    // Caption, height, colour and font set here are starting values; ApplyMaxScreenLayout replaces
    // all four from the configuration in single-market mode.
    m_pnlTempTitle->SetCaption("交易客户端");
    m_pnlTempTitle->SetColor(0);
    m_pnlTempTitle->SetBevelOuter(kit::TPanelBevel::bvNone);
    TFontDescription tempFont;
    ApplyFontSpec("隶书,22,B,0,clYellow,GB2312_CHARSET", tempFont);
    kit::ApplyFontDescription(*m_pnlTempTitle, tempFont);
    auto* tempRow = new QHBoxLayout(m_pnlTempTitle);
    tempRow->setContentsMargins(0, 0, 4, 0);
    tempRow->addStretch();
    auto* tempClose = new kit::TGxPictureButton(m_pnlTempTitle);
    tempClose->setObjectName("bt_TempTitleClose");
    tempClose->setFixedSize(15, 15);
    tempClose->SetCaption("×");
    tempClose->SetShowFocusRect(false);
    tempRow->addWidget(tempClose, 0, Qt::AlignVCenter);
    // Both close buttons go through QWidget::close, so closeEvent gets its say whichever one is
    // clicked.
    connect(tempClose, &QAbstractButton::clicked, this, &QWidget::close);
    // A hidden widget takes no room in the layout, so the title bar sits at the very top until
    // ApplyMaxScreenLayout shows this panel.
    m_pnlTempTitle->hide();
    main->addWidget(m_pnlTempTitle);

    m_title = new TMainTitleBar(*m_cn_Main);
    main->addWidget(m_title->pl_Title);
    m_title->WatchForDrag(*m_pnlTempTitle, false);
    // An embedded window has its place from the host and a maximised one has no free position, so
    // neither may be dragged.
    m_title->mayDrag = [this] { return !IsEmbedded() && !m_maximised; };
    // The double click and both maximise buttons end in ToggleMaximised, which itself refuses
    // embedded and MinWindow mode; no check is needed here.
    m_title->onDoubleClick = [this] { ToggleMaximised(); };
    // The caption is a picture painted to the size of its label, so a new label size needs a new
    // picture.
    m_title->onCaptionResized = [this] { DrawCaption(); };
    connect(m_title->bt_Close, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_title->bt_Max, &QAbstractButton::clicked, this, &Tfrm_Main::ToggleMaximised);
    connect(m_title->bt_Max2, &QAbstractButton::clicked, this, &Tfrm_Main::ToggleMaximised);
    connect(m_title->bt_Min, &QAbstractButton::clicked, this, [this] { showMinimized(); });
    connect(m_title->bt_SysMenu, &QAbstractButton::clicked, this, [this] { PagesPart().OpenSystemMenu(*this); });
    connect(m_title->bt_Skin, &QAbstractButton::clicked, this, [this] { PagesPart().OpenSkinMenu(*this); });

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    m_pnlLeftSide = new kit::TGxPanel(m_cn_Main);
    m_pnlLeftSide->setObjectName("pnlLeftSide");
    m_pnlLeftSide->setFixedWidth(kLeftSideWidth);
    m_pnlLeftSide->hide();
    middle->addWidget(m_pnlLeftSide);
    m_cn_Module = new kit::TGxContainer(m_cn_Main);
    m_cn_Module->setObjectName("cn_Module");
    m_cn_Module->SetFrameWidth(0);
    m_cn_Module->SetColor(kModuleAreaColor);
    middle->addWidget(m_cn_Module, 1);
    // The stretch of 1 gives this row all the height that the fixed-height bars leave. Within it
    // cn_Module takes the width, less 20 pixels while the side strip is shown.
    main->addLayout(middle, 1);
    auto* pages = new QVBoxLayout(m_cn_Module);
    pages->setContentsMargins(0, 0, 0, 0);
    m_pc_Module = new QStackedWidget(m_cn_Module);
    m_pc_Module->setObjectName("pc_Module");
    pages->addWidget(m_pc_Module);

    m_pl_StatusBar = new kit::TGxPanel(m_cn_Main);
    m_pl_StatusBar->setObjectName("pl_StatusBar");
    m_pl_StatusBar->setFixedHeight(kStatusBarHeight);
    main->addWidget(m_pl_StatusBar);

    // The resizer gets two questions to ask, not two values, because both answers can change after
    // it is made.
    m_resizer = new TFrameResizer(*m_cn_Main, [this] { return IsEmbedded(); }, [this] { return m_maximised; });

    // The application coming to the front gives the window the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Focus is taken only while the window is visible, so an activation before the first show
        // does nothing. With this as the connection's context, the connection ends with the
        // window.
        if (state == Qt::ApplicationActive && isVisible()) setFocus();
    });
}

} // namespace tradeshell
