// TLinkDetails: the small pop-up a click on a link lamp opens (object name "pop_LinkDetails"):
// the entry's name, the host and route it is connected to, and how long ago the last packet
// arrived and left, so that a quiet link can be told from a dead one (the shell shows no hints).
// It closes on the next click anywhere. GUI thread.
#pragma once

#include <QFrame>

#include <string>

namespace tradeshell {

struct TServerItem;

class TLinkDetails final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text)

public:
    // Opens the pop-up above the lamp; one at a time, a new one replaces the open one.
    static TLinkDetails* Show(QWidget& lamp, const TServerItem& entry);

    // The lines shown, for the entry as it is at now (a tick).
    static std::string DescribeEntry(const TServerItem& entry, uint32_t now);

    QString Text() const;

private:
    explicit TLinkDetails(QWidget& lamp, const QString& text);
};

} // namespace tradeshell
