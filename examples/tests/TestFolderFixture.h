// A fixture giving each test a fresh folder of its own below the temporary folder, named after the
// test and made for this run alone, and removing it after the test.
#pragma once

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>

namespace TestSupport {

class TestFolderFixture : public ::testing::Test {
protected:
    explicit TestFolderFixture(std::string prefix)
        : m_prefix(std::move(prefix))
    {
    }

    void SetUp() override
    {
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        // A death test of the "threadsafe" style runs the test again, up to its statement, in a new
        // process of the program: that process works in the folder of the test that started it.
        const char* started = std::getenv(kFolderVariable);
        if (!GTEST_FLAG_GET(internal_run_death_test).empty() && started) {
            folder = started;
            return;
        }
        m_folder.emplace(m_prefix + test.name() + "-");
        folder = m_folder->path();
        ::setenv(kFolderVariable, folder.c_str(), 1);
    }

    void TearDown() override { m_folder.reset(); }

    // Whether the folder's file system makes unnamed files (O_TMPFILE). Where it does not, a file
    // replacement gives its new file a temporary name at once.
    bool makesUnnamedFiles() const
    {
        const int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (file < 0) {
            return false;
        }
        ::close(file);
        return true;
    }

    // Whether name is the temporary name of a file replacement's new file, .pending-PPPPPPPP-NNNN.tmp.
    static bool isPendingName(const std::string& name)
    {
        static const std::regex pending(R"(\.pending-[0-9a-f]{8}-[0-9a-f]{4}\.tmp)");
        return std::regex_match(name, pending);
    }

    std::filesystem::path folder;

private:
    static constexpr const char* kFolderVariable = "QIS_TEST_FOLDER";

    std::string m_prefix;
    std::optional<TemporaryFolder> m_folder;
};

} // namespace TestSupport
