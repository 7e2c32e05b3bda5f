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

void refuseSharedOutputs(std::span<const std::filesystem::path> outputs)
{
    for (size_t second = 1; second < outputs.size(); ++second) {
        struct stat target {};
        if (::stat(outputs[second].c_str(), &target) != 0) {
            continue;
        }
        for (size_t first = 0; first < second; ++first) {
            struct stat other {};
            if (::stat(outputs[first].c_str(), &other) == 0 && other.st_dev == target.st_dev &&
                other.st_ino == target.st_ino) {
                throw std::runtime_error("cannot write " + outputs[second].string() + ": it is the same file as " +
                                         outputs[first].string() + ", which this run also writes");
            }
        }
    }
}

} // namespace Road
