/*
 * Translates between the gallery's command line and TGalleryOptions, in both directions.
 * ParseGalleryArguments reads the arguments from left to right and stops at the first fault or at
 * a request for help. ArgumentsForScale writes parsed options back as a command line for a single
 * scale, which the parser accepts again. Folders leave the parser with a trailing slash, so a file
 * name can be appended directly.
 */
#include "GalleryOptions.h"

namespace tradeshell::gallery {

const char* const kGalleryUsage =
    "usage: tradeshell-gallery OUTDIR [--scale 1|2] [--skin FOLDER] [--case FILE]\n"
    "\n"
    "Renders the shell's windows and the kit's controls offscreen to PNG files in OUTDIR, at scale 1\n"
    "(name.png) and 2 (name@2x.png); --scale picks one.\n"
    "  --skin FOLDER  load FOLDER/Skin.xml (and the kit theme from it) before rendering\n"
    "  --case FILE    render the controls and markup texts a JSON file describes instead, and print\n"
    "                 their measures as JSON on standard output (see docs/GALLERY.md)\n"
    "  --help         show this text\n"
    "exit status: 0 done, 1 a rendering failure, 2 a usage error\n";

TParsedArguments ParseGalleryArguments(const std::vector<std::string>& arguments)
{
    TParsedArguments parsed;
    TGalleryOptions& options = parsed.options;
    // Returns a copy of the result with the options read so far still in it, so a caller must look
    // at the error before using them.
    auto fail = [&parsed](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Guards each look at the next argument; an option that stands last has no value.
        const bool hasValue = i + 1 < arguments.size();
        if (arg == "--help" || arg == "-h") {
            // Returns before the check for OUTDIR, so --help alone is no error.
            options.help = true;
            return parsed;
        }
        if (arg == "--scale") {
            if (!hasValue) return fail("--scale needs 1 or 2");
            const std::string& value = arguments[++i];
            if (value != "1" && value != "2") return fail("--scale needs 1 or 2, not " + value);
            // Replaces the whole list, so a repeated --scale leaves the last one in force.
            options.scales = {value == "1" ? 1 : 2};
        } else if (arg == "--skin") {
            if (!hasValue || arguments[i + 1].empty()) return fail("--skin needs a folder");
            options.skinDir = arguments[++i];
            if (options.skinDir.back() != '/') options.skinDir += '/';
        } else if (arg == "--case") {
            if (!hasValue || arguments[i + 1].empty()) return fail("--case needs a file");
            options.caseFile = arguments[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else if (options.outDir.empty()) {
            if (arg.empty()) return fail("OUTDIR must not be empty");
            options.outDir = arg;
        } else {
            return fail("only one OUTDIR, not also " + arg);
        }
    }
    if (options.outDir.empty()) return fail("give the folder to write the pictures to (OUTDIR)");
    if (options.outDir.back() != '/') options.outDir += '/';
    return parsed;
}

// Expects options that were parsed without error. With OUTDIR "out/" and scale 2 the result is
// "out/", "--scale", "2".
std::vector<std::string> ArgumentsForScale(const TGalleryOptions& options, int scale)
{
    std::vector<std::string> arguments{options.outDir, "--scale", std::to_string(scale)};
    // Left out when empty, because the parser refuses --skin and --case with an empty value.
    if (!options.skinDir.empty()) arguments.insert(arguments.end(), {"--skin", options.skinDir});
    if (!options.caseFile.empty()) arguments.insert(arguments.end(), {"--case", options.caseFile});
    return arguments;
}

} // namespace tradeshell::gallery
