// A fixture giving each test a fresh folder of its own below the temporary folder, named after the
// test, and removing it after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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

    std::filesystem::path folder;

private:
    std::string m_prefix;
};

} // namespace TestSupport
