#include "NewFolders.h"

#include "EndingSignals.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Road {

NewFolders::NewFolders(const std::filesystem::path& folder)
{
    handleEndingSignals();
    std::filesystem::path level;
    for (const std::filesystem::path& part : folder) {
        level /= part;
        m_levels.push_back(level.string());
    }
    m_created.reserve(m_levels.size());
    for (const std::string& path : m_levels) {
        if (::mkdir(path.c_str(), 0777) == 0) {
            // Recorded once it is surely this run's (a signal in between leaves it).
            m_created.push_back(path.c_str());
            recordNewFolder(path.c_str());
            continue;
        }
        const int error = errno;
        std::error_code isFolder;
        if (error != EEXIST || !std::filesystem::is_directory(path, isFolder)) {
            removeCreated();
            throw std::filesystem::filesystem_error(
                "cannot create directories", folder,
                std::error_code(error == EEXIST ? ENOTDIR : error, std::generic_category()));
        }
    }
}

NewFolders::~NewFolders()
{
    removeCreated();
}

void NewFolders::keep()
{
    for (const char* path : m_created) {
        releaseNewFolder(path);
    }
    m_created.clear();
}

void NewFolders::removeCreated()
{
    for (auto path = m_created.rbegin(); path != m_created.rend(); ++path) {
        ::rmdir(*path);
        releaseNewFolder(*path);
    }
    m_created.clear();
}

} // namespace Road
