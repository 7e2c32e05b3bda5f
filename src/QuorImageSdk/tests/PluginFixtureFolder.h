#pragma once

#include "PluginFixtureIds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestSupport {

// A fresh temporary folder into which the tests copy fixture modules under the file names the
// host looks for, with the trace file of the modules' entry-point calls. Removed at the end.
class PluginFixtureFolder {
public:
    PluginFixtureFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qis_plugins_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_path = pattern;
        setenv(kTraceVariable, tracePath().c_str(), 1);
    }
    ~PluginFixtureFolder()
    {
        unsetenv(kTraceVariable);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PluginFixtureFolder(const PluginFixtureFolder&) = delete;
    PluginFixtureFolder& operator=(const PluginFixtureFolder&) = delete;

    // Copies the fixture module (accepting, refusing, ...) to fileName; returns its path.
    std::string add(const std::string& fixture, const std::string& fileName) const
    {
        const std::filesystem::path target = m_path / fileName;
        std::filesystem::copy_file(
            std::filesystem::path(QIS_PLUGIN_FIXTURE_DIR) / ("libfixture_" + fixture + ".9.0.1.so"), target);
        return target.string();
    }
    // The same under the file name that the host gives the module base name.
    std::string addAsModule(const std::string& fixture, const std::string& baseName) const
    {
        return add(fixture, "lib" + baseName + ".9.0.1.so");
    }

    std::string path() const { return m_path.string(); }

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
    std::string tracePath() const { return (m_path / "trace.txt").string(); }

    std::filesystem::path m_path;
};

} // namespace TestSupport
