// The stand-in for the new copy a restart starts. It takes the handed-over password as the start-up
// does and writes what it found to the file HANDOFF_CHILD_OUT names: its parameters, the password,
// whether the hand-off variable is gone and which descriptors above 2 are still open.
#include "startup/DataProvider.h"
#include "startup/SecretHandOff.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* out = std::getenv("HANDOFF_CHILD_OUT");
    if (!out) return 2;
    tradeshell::TDataProvider store;
    const bool restored = tradeshell::RestoreTraderPassword(store);

    std::string openDescriptors;
    for (int fd = 3; fd < 64; ++fd)
        if (fcntl(fd, F_GETFD) != -1) openDescriptors += std::to_string(fd) + " ";

    const std::string partial = std::string(out) + ".part";
    std::ofstream file(partial);
    file << "args";
    for (int i = 1; i < argc; ++i) file << " [" << argv[i] << "]";
    file << "\npassword " << (restored ? "[" + store.GetString("Trade.PWD") + "]" : "none") << "\n"
         << "variable " << (std::getenv(tradeshell::kHandOffVariable) ? "left" : "gone") << "\n"
         << "open " << openDescriptors << "\n";
    file.close();
    return std::rename(partial.c_str(), out) == 0 ? 0 : 3;
}
