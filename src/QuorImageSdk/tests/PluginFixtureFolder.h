#pragma once

#include "PluginFixtureIds.h"
#include "TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

// A fresh temporary folder into which the tests copy fixture modules under the file names the
// host looks for, with the trace file of the modules' entry-point calls. Removed at the end.
class PluginFixtureFolder {
public:
    PluginFixtureFolder()
        : m_folder("qis_plugins_")
    {
        setenv(kTraceVariable, tracePath().c_str(), 1);
    }
    ~PluginFixtureFolder() { unsetenv(kTraceVariable); }
    PluginFixtureFolder(const PluginFixtureFolder&) = delete;
    PluginFixtureFolder& operator=(const PluginFixtureFolder&) = delete;

    // Copies the fixture module (accepting, refusing, ...) to fileName; returns its path.
    std::string add(const std::string& fixture, const std::string& fileName) const
    {
        const std::filesystem::path target = m_folder.path() / fileName;
        std::filesystem::copy_file(
            std::filesystem::path(QIS_PLUGIN_FIXTURE_DIR) / ("libfixture_" + fixture + ".9.0.1.so"), target);
        return target.string();
    }
    // The same under the file name that the host gives the module base name.
    std::string addAsModule(const std::string& fixture, const std::string& baseName) const
    {
        return add(fixture, "lib" + baseName + ".9.0.1.so");
    }

    std::string path() const { return m_folder.path().string(); }

    // The entry-point calls so far, one "<module> <event>" per call.
    std::vector<std::string> trace() const
    {
        std::vector<std::string> lines;
        std::ifstream file(tracePath());
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::string tracePath() const { return (m_folder.path() / "trace.txt").string(); }

    TemporaryFolder m_folder;
};

} // namespace TestSupport
