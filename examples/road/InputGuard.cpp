#include "InputGuard.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace Road {

namespace {

// Where a path leads: the file it names (its device and inode, an empty name), or, for a path that
// ends, through any links, at a missing name in an existing folder, that folder and the name. Two
// links that lead nowhere may lead to the same missing name, which a replacement then creates twice.
struct Destination {
    dev_t device = 0;
    ino_t inode = 0;
    std::string missingName;
    bool operator==(const Destination&) const = default;
};

// The most links followed, as the system follows at most 40 in a path.
constexpr int kMostLinks = 40;

std::optional<Destination> destinationOf(std::filesystem::path path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return Destination{status.st_dev, status.st_ino, {}};
    }
    if (errno != ENOENT) {
        return std::nullopt;
    }
    for (int link = 0; link <= kMostLinks; ++link) {
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        if (::lstat(path.c_str(), &status) != 0) {
            const std::string name = path.filename().string();
            if (errno != ENOENT || name.empty() || name == "." || name == ".." ||
                ::stat(folder.c_str(), &status) != 0) {
                return std::nullopt;
            }
            return Destination{status.st_dev, status.st_ino, name};
        }
        if (!S_ISLNK(status.st_mode)) {
            return std::nullopt;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        path = target.is_absolute() ? target : folder / target;
    }
    return std::nullopt;
}

} // namespace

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
        const std::optional<Destination> target = destinationOf(outputs[second]);
        if (!target) {
            continue;
        }
        for (size_t first = 0; first < second; ++first) {
            if (destinationOf(outputs[first]) == target) {
                throw std::runtime_error("cannot write " + outputs[second].string() + ": it is the same file as " +
                                         outputs[first].string() + ", which this run also writes");
            }
        }
    }
}

} // namespace Road
