#include "QtMessageBoxes.h"

#include "DialogIcons.h"
#include "DialogWindow.h"
#include "MessageWindow.h"
#include "messages/Markup.h"
#include "messages/Utilities.h"
#include "startup/DebugSink.h"
#include "text/IniFile.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tradeshell {

namespace {

Tfrm_Dialog* g_openDialog = nullptr;

// Holds the dialog in the open-dialog slot while it is shown and gives the slot back to the dialog
// it opened above (a Confirm on top of a box) however the showing ends.
class TOpenDialogSlot {
public:
    explicit TOpenDialogSlot(Tfrm_Dialog* dialog) : m_previous(g_openDialog) { g_openDialog = dialog; }
    ~TOpenDialogSlot() { g_openDialog = m_previous; }
    TOpenDialogSlot(const TOpenDialogSlot&) = delete;
    TOpenDialogSlot& operator=(const TOpenDialogSlot&) = delete;

private:
    Tfrm_Dialog* const m_previous;
};

QMessageBox::Icon StandardIcon(int32_t kind)
{
    switch (kind) {
    case dkError: return QMessageBox::Critical;
    case dkWarning: return QMessageBox::Warning;
    case dkQuestion: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}

// One button of the standard box: a standard button, or for the two that Qt lacks a caption and
// a role.
struct TStandardButton {
    QMessageBox::StandardButton standard;
    const char* caption;
    QMessageBox::ButtonRole role;
    int32_t result;
};

// The platform's button-set codes: 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel, 6 Cancel/Try again/Continue, anything else OK alone.
std::vector<TStandardButton> ButtonsOfCode(int64_t code)
{
    const TStandardButton ok{QMessageBox::Ok, nullptr, QMessageBox::AcceptRole, Tfrm_Dialog::mrOk};
    const TStandardButton cancel{QMessageBox::Cancel, nullptr, QMessageBox::RejectRole, Tfrm_Dialog::mrCancel};
    const TStandardButton yes{QMessageBox::Yes, nullptr, QMessageBox::YesRole, Tfrm_Dialog::mrYes};
    const TStandardButton no{QMessageBox::No, nullptr, QMessageBox::NoRole, Tfrm_Dialog::mrNo};
    const TStandardButton retry{QMessageBox::Retry, nullptr, QMessageBox::AcceptRole, TQtMessageBoxes::idRetry};
    switch (code) {
    case 1: return {ok, cancel};
    case 2:
        return {{QMessageBox::Abort, nullptr, QMessageBox::RejectRole, TQtMessageBoxes::idAbort},
                retry,
                {QMessageBox::Ignore, nullptr, QMessageBox::AcceptRole, TQtMessageBoxes::idIgnore}};
    case 3: return {yes, no, cancel};
    case 4: return {yes, no};
    case 5: return {retry, cancel};
    case 6:
        return {cancel,
                {QMessageBox::NoButton, "Try Again", QMessageBox::AcceptRole, TQtMessageBoxes::idTryAgain},
                {QMessageBox::NoButton, "Continue", QMessageBox::AcceptRole, TQtMessageBoxes::idContinue}};
    default: return {ok};
    }
}

} // namespace

TQtMessageBoxes::TQtMessageBoxes(std::string programDir)
    : m_programDir(std::move(programDir)), m_windowDialog(ReadWindowDialogSetting(m_programDir))
{
}

bool TQtMessageBoxes::ReadWindowDialogSetting(const std::string& programDir)
{
    return TIniFile(programDir + "Config.ini").ReadBool("System", "WindowDialog", false);
}

Tfrm_Dialog* TQtMessageBoxes::OpenDialog() { return g_openDialog; }

int32_t TQtMessageBoxes::ShowInfo(std::string_view text) { return ShowMessage(dkInformation, text); }

int32_t TQtMessageBoxes::ShowSuccess(std::string_view text) { return ShowMessage(dkSuccess, text); }

int32_t TQtMessageBoxes::ShowError(std::string_view text) { return ShowMessage(dkError, text); }

int32_t TQtMessageBoxes::ShowWarning(std::string_view text) { return ShowMessage(dkWarning, text); }

int32_t TQtMessageBoxes::Confirm(std::string_view text, int32_t buttonSet)
{
    if (m_windowDialog) return Traced(dkQuestion, text, ShowStandardBox(dkQuestion, text, int64_t(buttonSet) + 1));
    return Traced(dkQuestion, text, ShowDialog(dkQuestion, text, buttonSet));
}

int32_t TQtMessageBoxes::ShowMessage(int32_t kind, std::string_view text)
{
    if (m_windowDialog) return Traced(kind, text, ShowStandardBox(kind, text, 0));
    // Another box is on screen: this one is dropped. One that the lock screen hides is not on
    // screen, so that the lock's own box still shows.
    if (g_openDialog && g_openDialog->isVisible()) return Traced(kind, text, 0);
    return Traced(kind, text, ShowDialog(kind, text, std::nullopt));
}

int32_t TQtMessageBoxes::ShowStandardBox(int32_t kind, std::string_view text, int64_t buttonCode)
{
    QMessageBox box(StandardIcon(kind), QStringLiteral("提示"), QString::fromStdString(PrepareStandardBoxText(text)),
                    QMessageBox::NoButton, nullptr);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The prepared text may still hold a "<" (an open tag): never let Qt read it as HTML.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, int32_t>> results;
    for (const TStandardButton& button : ButtonsOfCode(buttonCode)) {
        QAbstractButton* added = button.caption
                                     ? box.addButton(QMessageBox::tr(button.caption), button.role)
                                     : box.addButton(button.standard);
        results.emplace_back(added, button.result);
    }
    // As on the platform, the first button is the default one.
    if (auto* first = qobject_cast<QPushButton*>(results.front().first)) box.setDefaultButton(first);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, result] : results)
        if (button == clicked) return result;
    // Closed without a button: as the platform's close, Cancel.
    return Tfrm_Dialog::mrCancel;
}

int32_t TQtMessageBoxes::ShowDialog(int32_t kind, std::string_view text, std::optional<int32_t> buttonSet)
{
    auto dialog = std::make_unique<Tfrm_Dialog>();
    TOpenDialogSlot slot(dialog.get());
    dialog->SetLog(m_log);
    dialog->SetText(text);
    dialog->SetKind(kind);
    if (buttonSet) dialog->ArrangeButtons(*buttonSet);
    return dialog->ShowModal();
}

int32_t TQtMessageBoxes::Traced(int32_t kind, std::string_view text, int32_t result)
{
    if (!DebugSinkEnabled()) return result;
    char head[64];
    std::snprintf(head, sizeof head, "message box: kind %d, result %d: ", int(kind), int(result));
    DebugTrace(head + std::string(text));
    return result;
}

void TQtMessageBoxes::ShowWait(std::string_view text, int32_t timeoutMs)
{
    if (m_wait) m_wait->ShowWait(text, timeoutMs);
}

void TQtMessageBoxes::HideWait(bool all)
{
    if (m_wait) m_wait->HideWait(all);
}

void TQtMessageBoxes::ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay)
{
    TfrmMessage::ShowPopup(m_programDir, m_data, text, title, stay, std::move(detail));
}

} // namespace tradeshell
