// A folder made for one test run below the temporary folder ($TMPDIR, else /tmp), so that runs side
// by side (two test commands in two trees, two CI jobs on one runner) never share or remove each
// other's files: mkdtemp gives it a name no other process holds. Other users may read and pass through
// it (0755, as mkdir makes a folder under the usual umask), so that a test that runs a child as
// another user reaches its files there. Removed with its files at the end.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport {

class TemporaryFolder {
public:
    // The folder <temporary folder>/<prefix>XXXXXX, the X's made unique.
    explicit TemporaryFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            throw std::system_error(errno, std::generic_category(), "cannot make the folder " + pattern);
        }
        m_path = pattern;
        ::chmod(pattern.c_str(), 0755);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace TestSupport
