// The doctor's two reports of an inspected installation: one JSON object, or readable text.
#pragma once

#include <string>

namespace tradeshell {

class TInstallation;

std::string JsonReport(TInstallation& installation);
std::string TextReport(TInstallation& installation);

} // namespace tradeshell
