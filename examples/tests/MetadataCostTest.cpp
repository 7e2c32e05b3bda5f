// What a clip's metadata costs develop_clip: each metadata file padded to the 16 MiB a metadata file
// may hold with the costliest shape its schema admits (empty elements of names no schema declares at
// the root of the descriptor and of the capture set, which their schemas' wildcards admit; pixels of
// the mask, which lists any number) develops in no more memory than the plain clip takes and the
// reading of that file, 80 times its size and 1 MiB: the road copies what the transforms read, not
// the file, into each frame and stage. Measured as the peak resident size of develop_clip, in the
// release build, whose allocator is the one a host has (the sanitizers enlarge every block).
#include "TestFolderFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMetadataCap = 16 * 1024 * 1024;

class MetadataCostTest : public TestSupport::TestFolderFixture {
protected:
    MetadataCostTest()
        : TestFolderFixture("examples-metadata-cost-")
    {
    }

    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizers enlarge every block: the cost is measured in the release build";
#endif
        TestFolderFixture::SetUp();
    }

    struct Run {
        int status = -1;
        long peakKib = 0;
    };

    // Develops `clip` to `picture` with develop_clip: its exit status and peak resident size.
    static Run develop(const fs::path& clip, const fs::path& picture)
    {
        const std::string program = QIS_DEVELOP_CLIP;
        std::vector<std::string> args = {program, "--", clip.string(), picture.string()};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        Run run;
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            struct rusage usage {};
            if (wait4(child, &status, 0, &usage) == child) {
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                run.peakKib = usage.ru_maxrss;
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }

    static std::string bytesOf(const fs::path& path)
    {
        std::string bytes;
        std::getline(std::ifstream(path, std::ios::binary), bytes, '\0');
        return bytes;
    }
};

TEST_F(MetadataCostTest, AMetadataFileAtItsCapDevelopsInThePlainClipsMemoryAndItsReading)
{
    struct Case {
        const char* file;
        std::function<std::string(size_t)> piece;
        bool samePicture; // whether the padding leaves the picture as it was
    };
    const Case cases[] = {
        {"frame.xml", [](size_t) { return "<abc/>"; }, true},
        {"descriptor.xml", [](size_t) { return "<abc/>"; }, true},
        {"userPixelMask.xml",
         [](size_t i) {
             return "<pixelCoordinate><xPos>" + std::to_string(30 + i % 100) +
                    "</xPos><yPos>30</yPos></pixelCoordinate>";
         },
         false},
    };
    const fs::path plainClip = fs::path(QIS_CLIP_FOLDER) / "gen3";
    const Run plain = develop(plainClip, folder / "plain.png");
    ASSERT_EQ(plain.status, 0);
    const std::string plainPicture = bytesOf(folder / "plain.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path clip = folder / "clip";
        fs::remove_all(clip);
        fs::copy(plainClip, clip);
        std::string text = bytesOf(plainClip / c.file);
        const size_t rootEnd = text.rfind("</");
        std::string padding;
        const size_t room = kMetadataCap - text.size();
        for (size_t i = 0;; ++i) {
            const std::string piece = c.piece(i);
            if (padding.size() + piece.size() > room) {
                break;
            }
            padding += piece;
        }
        padding.append(room - padding.size(), ' ');
        text.insert(rootEnd, padding);
        ASSERT_EQ(text.size(), kMetadataCap);
        std::ofstream(clip / c.file, std::ios::binary | std::ios::trunc) << text;
        const Run padded = develop(clip, folder / "padded.png");
        ASSERT_EQ(padded.status, 0);
        EXPECT_LE(padded.peakKib - plain.peakKib, static_cast<long>((80 * kMetadataCap + (1 << 20)) / 1024))
            << "KiB beyond the plain clip's " << plain.peakKib << " KiB";
        if (c.samePicture) {
            EXPECT_TRUE(bytesOf(folder / "padded.png") == plainPicture) << "the padded clip gave another picture";
        }
    }
}

} // namespace
