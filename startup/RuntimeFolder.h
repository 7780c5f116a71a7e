// The per-user runtime folder: where the process keeps what only its own user may reach (the lock
// file of the running copies, the endpoints of the local command channel). Whoever needs the folder
// asks FindRuntimeFolder, so that every part of the shell trusts the same folder for the same
// reasons.
#pragma once

#include <string>

namespace tradeshell {

struct TRuntimeFolder {
    std::string path;  // with a trailing "/"; empty when the folder is refused
    std::string error; // why it was refused; empty when path is set
};

// $XDG_RUNTIME_DIR/tradeshell when XDG_RUNTIME_DIR holds an absolute path, else
// <temporary folder>/tradeshell-<user id>; created with mode 0700 when missing. The folder is used
// only when it is a folder (not a symbolic link), belongs to the calling user and has mode 0700;
// otherwise error says which of these fails. Any thread.
TRuntimeFolder FindRuntimeFolder();

} // namespace tradeshell
