// The example programs' one rule for --help: it (or -h) asks for the usage wherever it stands on
// the command line, even as another option's value, and nothing else is done then.
#pragma once

#include <string_view>

namespace Examples {

inline bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            return true;
        }
    }
    return false;
}

} // namespace Examples
