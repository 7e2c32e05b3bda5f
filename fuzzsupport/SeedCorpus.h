// Shared plumbing of the seed writers: each takes the corpus folder as its one argument and
// writes its texts there as seed0, seed1, ...
#pragma once

#include <cstddef>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// The corpus folder named on the command line, or an empty text after printing the usage.
inline std::string corpusFolder(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return {};
    }
    return argv[1];
}

// Writes each text into its own numbered file of the folder; returns the program's exit code.
inline int writeSeeds(const std::string& folder, const std::vector<std::string_view>& texts)
{
    if (folder.empty()) {
        return 2;
    }
    for (std::size_t index = 0; index < texts.size(); ++index) {
        std::ofstream out(folder + "/seed" + std::to_string(index), std::ios::binary);
        out.write(texts[index].data(), static_cast<std::streamsize>(texts[index].size()));
        if (!out) {
            std::cerr << "cannot write " << folder << "/seed" << index << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace TestSupport
