// The IM plug-in's conversation window: one conversation with the demo's service desk, which
// answers every message itself (the demo has no IM server).
#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QTextBrowser;

namespace demoim {

class TfrmConversation final : public QWidget {
public:
    TfrmConversation();

    // Who is logged in: shown in the title line.
    void SetIdentity(const std::string& firmId, const std::string& server);
    // A line in the history; the text is shown as plain text.
    void AddLine(const QString& who, const QString& text);

private:
    void Send();

    QLabel* m_identity;
    QTextBrowser* m_history;
    QLineEdit* m_input;
};

} // namespace demoim
