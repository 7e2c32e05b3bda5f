// The clip reader of the example host: a copy of the synthetic clip that make_synthetic_clip wrote
// (a CTest fixture), with one file damaged, is refused with a message that names the file and says
// what is wrong with it, and a file far larger than it may be is refused without being read whole.
#include "../road/ClipFolder.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

// While not 0, allocations of at least this many bytes fail (see operator new below): a file too
// large for the memory, without a file that large.
std::atomic<size_t> g_failAllocationsFrom{0};

} // namespace

void* operator new(size_t size)
{
    const size_t limit = g_failAllocationsFrom.load();
    if (limit != 0 && size >= limit) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return ::operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept
{
    return ::operator new(size, nothrow);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace {

namespace fs = std::filesystem;
using QuorImageSdk::Result;

class ClipFolderTest : public ::testing::Test {
protected:
    // A copy of the gen3 clip (160 x 96 display, 136 rows of 312 bytes) in a folder of the test's own.
    void SetUp() override
    {
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / (std::string("examples-clip-") + test.name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(QIS_CLIP_FOLDER "/gen3", folder);
    }

    void TearDown() override { fs::remove_all(folder); }

    void writeRaw(size_t size) const
    {
        std::ofstream(folder / "frame.raw", std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
    }

    // Writes the fixture's capture set with another pitch.
    void setPitch(uint32_t pitch) const
    {
        std::string text;
        std::getline(std::ifstream(QIS_CLIP_FOLDER "/gen3/frame.xml"), text, '\0');
        const std::string written = "<pitch>312</pitch>";
        ASSERT_NE(text.find(written), std::string::npos) << text;
        text.replace(text.find(written), written.size(), "<pitch>" + std::to_string(pitch) + "</pitch>");
        std::ofstream(folder / "frame.xml", std::ios::trunc) << text;
    }

    // Why readClip refused the folder; empty when it read it.
    std::string refusal() const
    {
        try {
            Road::readClip(folder);
            return {};
        } catch (const Result& failure) {
            return failure.getMessage();
        }
    }

    // The refusal while no allocation of `bytes` or more succeeds; a failed one reads "std::bad_alloc".
    std::string refusalWithAllocationsBelow(size_t bytes) const
    {
        g_failAllocationsFrom = bytes;
        std::string message;
        try {
            message = refusal();
        } catch (const std::bad_alloc&) {
            message = "std::bad_alloc";
        }
        g_failAllocationsFrom = 0;
        return message;
    }

    static constexpr size_t kFrameBytes = 136 * 312;
    fs::path folder;
};

TEST_F(ClipFolderTest, AFrameFileOfAnotherSizeIsRefusedWithBothSizes)
{
    struct Case {
        const char* name;
        size_t size;
    };
    const Case cases[] = {
        {"one byte short", kFrameBytes - 1},
        {"one byte more", kFrameBytes + 1},
        {"the frame of a 1024 x 576 clip", 616 * 1608},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.size);
        const std::string message = refusal();
        EXPECT_NE(message.find((folder / "frame.raw").string()), std::string::npos) << message;
        EXPECT_NE(message.find(" " + std::to_string(c.size) + " bytes"), std::string::npos) << message;
        EXPECT_NE(message.find("need " + std::to_string(kFrameBytes)), std::string::npos) << message;
    }
    writeRaw(kFrameBytes);
    EXPECT_EQ(refusal(), "");
}

// The transforms read each stored row (208 samples of 12 bits, 312 bytes) from the start of its
// pitch: a shorter pitch, even with a frame file of its size, is refused with both sizes.
TEST_F(ClipFolderTest, APitchShorterThanAStoredRowIsRefusedWithBothSizes)
{
    for (const uint32_t pitch : {0u, 311u}) {
        SCOPED_TRACE(pitch);
        setPitch(pitch);
        writeRaw(136 * pitch);
        EXPECT_EQ(refusal(), "The frame metadata's \"pitch\" of " + std::to_string(pitch) +
                                 " bytes is smaller than a stored row of the descriptor's width, 312 bytes");
    }
    setPitch(320);
    writeRaw(136 * 320);
    EXPECT_EQ(refusal(), "");
}

// A file far larger than it may hold (a sparse file of 20 GiB, a link to /dev/zero) is refused after
// one byte more than that, with its size or "more than": the memory is capped far below the file,
// so that reading it whole fails.
TEST_F(ClipFolderTest, AFileFarLargerThanItMayHoldIsRefusedUnread)
{
    struct Case {
        const char* file;
        bool endless;
        std::string expected;
    };
    const std::string frameFile = (folder / "frame.raw").string();
    const std::string needs = " bytes, but the descriptor's 136 rows of 312 bytes need 42432";
    const std::string metadata =
        (folder / "descriptor.xml").string() + " holds more than the 16777216 bytes a " + "metadata file may hold";
    const Case cases[] = {
        {"frame.raw", false, frameFile + " holds 21474836480" + needs},
        {"frame.raw", true, frameFile + " holds more than 42432" + needs},
        {"descriptor.xml", false, metadata},
        {"descriptor.xml", true, metadata},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.endless ? " linked to /dev/zero" : " of 20 GiB"));
        const fs::path path = folder / c.file;
        const fs::path original = fs::path(QIS_CLIP_FOLDER "/gen3") / c.file;
        fs::remove(path);
        if (c.endless) {
            fs::create_symlink("/dev/zero", path);
        } else {
            fs::copy_file(original, path);
            fs::resize_file(path, uint64_t{20} << 30);
        }
        EXPECT_EQ(refusalWithAllocationsBelow(64 * 1024 * 1024), c.expected);
        fs::remove(path);
        fs::copy_file(original, path);
    }
}

TEST_F(ClipFolderTest, AClipFileThatIsAFolderIsNamed)
{
    for (const char* name : {"descriptor.xml", "frame.raw"}) {
        SCOPED_TRACE(name);
        fs::remove(folder / name);
        fs::create_directory(folder / name);
        EXPECT_EQ(refusal(), "Cannot read " + (folder / name).string() + ": Is a directory");
        fs::remove(folder / name);
        fs::copy_file(QIS_CLIP_FOLDER "/gen3/" + std::string(name), folder / name);
    }
}

TEST_F(ClipFolderTest, AFileTooLargeForTheMemoryIsNamed)
{
    // The XML files are a few KiB; the frame file is 41 KiB.
    EXPECT_EQ(refusalWithAllocationsBelow(32 * 1024),
              (folder / "frame.raw").string() + " is too large to hold in memory");
}

} // namespace
