// The example programs' rules for --help and `--`. --help (or -h) asks for the usage wherever it
// stands on the command line before a `--`, even as another option's value, and nothing else is
// done then. `--` ends the options wherever it stands, as in other Unix programs: the arguments
// after it are taken as they are, even those that start with '-', and an option just before it has
// no value.
#pragma once

#include <string_view>

namespace Examples {

inline constexpr std::string_view kEndOfOptions = "--";

inline bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i] != kEndOfOptions; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            return true;
        }
    }
    return false;
}

} // namespace Examples
