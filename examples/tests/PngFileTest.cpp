// The example host's PNG writer: what libpng reads back from its files is the picture, whatever the
// number of strips the rows were compressed in, and the file's bytes are the same whatever the
// number of threads that compressed them.
#include "../road/PngFile.h"
#include "TestFolderFixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct Decoded {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colourType = 0;
    std::vector<uint16_t> samples; // R, G, B per pixel, row after row
};

struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void readBytes(png_structp png, png_bytep out, png_size_t size)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->position + size > reader->bytes->size()) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, reader->bytes->data() + reader->position, size);
    reader->position += size;
}

// libpng jumps back here on errors: nothing with a destructor is made after setjmp.
bool decodeInto(png_structp png, png_infop info, Reader& reader, Decoded& d, std::vector<uint8_t>& row)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.depth = png_get_bit_depth(png, info);
    d.colourType = png_get_color_type(png, info);
    if (d.depth != 16 || d.colourType != PNG_COLOR_TYPE_RGB) {
        return false;
    }
    row.resize(static_cast<size_t>(d.width) * 6);
    d.samples.resize(static_cast<size_t>(d.width) * d.height * 3);
    for (uint32_t y = 0; y < d.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (size_t i = 0; i < static_cast<size_t>(d.width) * 3; ++i) {
            d.samples[static_cast<size_t>(y) * d.width * 3 + i] =
                static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
        }
    }
    png_read_end(png, nullptr); // checks the stream's end and every chunk's CRC
    return true;
}

Decoded decode(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    Reader reader{&bytes, 0};
    std::vector<uint8_t> row;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    d.ok = decodeInto(png, info, reader, d, row) && reader.position == bytes.size();
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
}

// A width x height picture with padding after each row, its samples in the machine's byte order
// with the extremes among them, and the samples a reader should find.
struct Picture {
    uint32_t width;
    uint32_t height;
    size_t pitch;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> expected;
};

Picture makePicture(uint32_t width, uint32_t height)
{
    Picture picture{width, height, static_cast<size_t>(width) * 6 + 10, {}, {}};
    picture.bytes.assign(picture.pitch * height, 0xee);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < width * 3; ++i) {
            const uint32_t k = y * width * 3 + i;
            const auto value = static_cast<uint16_t>(k % 7 == 0 ? 65535 : k % 11 == 0 ? 0 : (k * 2654435761u) >> 16);
            std::memcpy(&picture.bytes[y * picture.pitch + 2 * i], &value, 2);
            picture.expected.push_back(value);
        }
    }
    return picture;
}

// The picture compressed in strips of stripRows rows on `threads` threads.
std::vector<uint8_t> encode(const Picture& picture, uint32_t stripRows, unsigned threads,
                            Road::PngEncoderSeams seams = {})
{
    seams.stripBytes = stripRows * (1 + size_t{picture.width} * 6);
    return Road::encodePng16Rgb(picture.bytes.data(), picture.pitch, picture.width, picture.height, threads, seams);
}

void expectPicture(const Picture& picture, const std::vector<uint8_t>& png)
{
    const Decoded d = decode(png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(picture.width, d.width);
    EXPECT_EQ(picture.height, d.height);
    EXPECT_EQ(picture.expected, d.samples);
}

// The chunks of a PNG file: type and data length.
std::vector<std::pair<std::string, uint32_t>> chunksOf(const std::vector<uint8_t>& png)
{
    std::vector<std::pair<std::string, uint32_t>> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | uint32_t{png[at + 3]};
        chunks.emplace_back(
            std::string(png.begin() + static_cast<ptrdiff_t>(at + 4), png.begin() + static_cast<ptrdiff_t>(at + 8)),
            length);
        at += 12 + size_t{length};
    }
    return chunks;
}

TEST(PngFileTest, LibpngReadsBackThePictureAndTheThreadsChangeNoByte)
{
    for (const Picture& picture : {makePicture(1, 1), makePicture(37, 23), makePicture(300, 64)}) {
        for (uint32_t stripRows : {1u, 2u, 5u, 23u, 1000u}) {
            SCOPED_TRACE(::testing::Message()
                         << picture.width << " x " << picture.height << ", strips of " << stripRows << " rows");
            const std::vector<uint8_t> png = encode(picture, stripRows, 1);
            expectPicture(picture, png);
            for (unsigned threads : {2u, 3u, 8u}) {
                EXPECT_TRUE(encode(picture, stripRows, threads) == png) << threads << " threads";
            }
        }
    }
}

// A strip's data beyond the chunk limit (2^31 - 1 bytes) goes into several IDAT chunks, and a strip
// beyond what one deflate call can be given (4 GiB) is compressed through several calls: here with
// both limits made small, down to a byte, below the 6 bytes that a sync flush's empty block takes.
TEST(PngFileTest, StripsLargerThanTheLimitsGoThroughSeveralChunksAndCalls)
{
    const Picture picture = makePicture(300, 64);
    for (const auto& [stripRows, strips] : {std::pair{64u, 1u}, std::pair{13u, 5u}}) {
        for (const size_t limit : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{1000}}) {
            SCOPED_TRACE(::testing::Message() << strips << " strips, limits of " << limit << " bytes");
            Road::PngEncoderSeams seams;
            seams.chunkBytes = limit;
            seams.deflateOutputBytes = limit;
            const std::vector<uint8_t> png = encode(picture, stripRows, strips, seams);
            expectPicture(picture, png);
            size_t imageChunks = 0;
            for (const auto& [type, length] : chunksOf(png)) {
                if (type == "IDAT") {
                    ++imageChunks;
                    EXPECT_LE(length, limit);
                }
            }
            EXPECT_GT(imageChunks, strips + 2); // the zlib header, a chunk per strip and the checksum, unlimited
        }
    }
}

TEST(PngFileTest, AFailingStripIsAnErrorOfTheCallOnceEveryThreadHasEnded)
{
    struct Case {
        const char* name;
        unsigned failingStrip;
        bool outOfMemory;
        const char* message;
    };
    // Five strips on five threads; the last strip is the one that ends the stream.
    const Case cases[] = {
        {"no memory in a strip", 1, true, "not enough memory to compress the picture"},
        {"no memory in the last strip", 4, true, "not enough memory to compress the picture"},
        {"another failure in a strip", 2, false, "a failure of strip 2"},
    };
    const Picture picture = makePicture(300, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road::PngEncoderSeams seams;
        seams.compressingStrip = [&](unsigned strip) {
            if (strip != c.failingStrip) {
                return;
            }
            if (c.outOfMemory) {
                throw std::bad_alloc();
            }
            throw std::runtime_error("a failure of strip " + std::to_string(strip));
        };
        try {
            encode(picture, 13, 5, seams);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(PngFileTest, AThreadThatCannotStartLeavesItsStripsToTheOthers)
{
    const Picture picture = makePicture(300, 64);
    const std::vector<uint8_t> alone = encode(picture, 13, 1);
    for (unsigned firstRefused : {0u, 2u}) {
        SCOPED_TRACE(::testing::Message() << "threads refused from thread " << firstRefused);
        Road::PngEncoderSeams seams;
        seams.startingThread = [&](unsigned thread) {
            if (thread >= firstRefused) {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
        };
        EXPECT_TRUE(encode(picture, 13, 5, seams) == alone);
    }
    expectPicture(picture, alone);
}

// Ignores SIGXFSZ and limits the size of the files the process writes, while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit limit = m_limit;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_limit{};
    void (*m_signal)(int) = nullptr;
};

class PngWritingTest : public TestSupport::TestFolderFixture {
protected:
    PngWritingTest()
        : TestFolderFixture("examples-png-")
    {
    }

    // Why writing the picture to path failed; empty when it was written.
    std::string writingFailure(const std::filesystem::path& path) const
    {
        try {
            Road::FileReplacement file(path.string());
            Road::writePng16Rgb(file, picture.bytes.data(), picture.pitch, picture.width, picture.height);
            return {};
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    static std::vector<uint8_t> contents(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

    Picture picture = makePicture(300, 64); // about 100 KiB as a PNG
};

TEST_F(PngWritingTest, APictureReplacesAnEarlierFile)
{
    const std::filesystem::path path = folder / "out.png";
    std::ofstream(path) << "an earlier file";
    EXPECT_EQ(writingFailure(path), "");
    expectPicture(picture, contents(path));
    EXPECT_EQ(names(), std::vector<std::string>{"out.png"});
}

TEST_F(PngWritingTest, APictureWrittenThroughALinkReplacesItsTarget)
{
    const std::filesystem::path target = folder / "out.png";
    const std::filesystem::path link = folder / "link.png";
    std::ofstream(target) << "an earlier file";
    std::filesystem::create_symlink("out.png", link);
    EXPECT_EQ(writingFailure(link), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    expectPicture(picture, contents(target));
}

TEST_F(PngWritingTest, AWriteThatFailsSaysWhyAndLeavesTheEarlierFileAlone)
{
    const std::filesystem::path path = folder / "out.png";
    std::ofstream(path) << "an earlier file";
    std::string message;
    {
        const FileSizeLimit limit(16 * 1024);
        message = writingFailure(path);
    }
    EXPECT_EQ(message, "cannot write " + path.string() + ": " + std::strerror(EFBIG));
    const std::vector<uint8_t> earlier = contents(path);
    EXPECT_TRUE(std::string(earlier.begin(), earlier.end()) == "an earlier file") << "the earlier file was changed";
    EXPECT_EQ(names(), std::vector<std::string>{"out.png"}); // no temporary file left behind

    const std::filesystem::path missing = folder / "no-such-folder" / "out.png";
    EXPECT_EQ(writingFailure(missing), "cannot write " + missing.string() + ": " + std::strerror(ENOENT));
}

} // namespace
