// The command line of tradeshell-gallery, read without Qt so that it can be checked before the
// application (and its scale factor) is set up.
#pragma once

#include <string>
#include <vector>

namespace tradeshell::gallery {

struct TGalleryOptions {
    std::string outDir;
    std::vector<int> scales{1, 2};
    std::string skinDir;  // empty: the built-in theme
    std::string caseFile; // empty: the standard pictures
    bool help = false;
};

struct TParsedArguments {
    TGalleryOptions options;
    std::string error; // not empty: a usage error
};

TParsedArguments ParseGalleryArguments(const std::vector<std::string>& arguments);

// The arguments that run the same job at one scale (for a child process).
std::vector<std::string> ArgumentsForScale(const TGalleryOptions& options, int scale);

extern const char* const kGalleryUsage;

} // namespace tradeshell::gallery
