// A fixture giving each test a fresh folder of its own below the temporary folder, named after the
// test, and removing it after the test.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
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
        folder = std::filesystem::temp_directory_path() / (m_prefix + test.name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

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
    std::string m_prefix;
};

} // namespace TestSupport
