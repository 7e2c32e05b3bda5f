#include "InputGuard.h"

#include <stdexcept>
#include <sys/stat.h>

namespace Road {

void refuseOutputOverInput(const std::filesystem::path& output, std::span<const std::filesystem::path> inputs)
{
    struct stat target {};
    // Examining a FIFO does not open it, so it does not wait for a writer or a reader.
    if (::stat(output.c_str(), &target) != 0) {
        return;
    }
    for (const std::filesystem::path& input : inputs) {
        struct stat source {};
        if (::stat(input.c_str(), &source) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
            throw std::runtime_error("cannot write " + output.string() + ": it is the same file as " + input.string() +
                                     ", which this run reads");
        }
    }
}

} // namespace Road
