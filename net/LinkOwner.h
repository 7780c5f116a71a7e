// What a link needs of the service that made it: the configuration and the main window, both of
// which may change while the link runs.
#pragma once

#include "messages/Mailbox.h"

namespace tradeshell {

class TSystemConfigHolder;

class ILinkOwner {
public:
    // DefaultWay, KeepTime, the program folder for Proxy.ini, the texts of the status; may be null.
    virtual TSystemConfigHolder* Config() const = 0;
    // Where the link posts activity (0x500) and status-bar requests (0x600); 0 for nowhere.
    virtual TMailHandle MainWindow() const = 0;

protected:
    ~ILinkOwner() = default;
};

} // namespace tradeshell
