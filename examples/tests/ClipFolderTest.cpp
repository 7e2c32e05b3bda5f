// The clip reader of the example host: a copy of the synthetic clip that make_synthetic_clip wrote
// (a CTest fixture), with one file damaged, is refused with a message that names the file and says
// what is wrong with it, and a file far larger than it may be is refused without being read whole.
#include "../road/ClipFolder.h"
#include "ChildProcess.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Types/Result.h"

#include "TemporaryFolder.h"
#include "TestFolderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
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

// These give back to free what the replacements above took from malloc. g++ 12 at -O2, inlining one
// where a test object made by operator new is deleted, takes that for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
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
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using QuorImageSdk::Result;

class ClipFolderTest : public TestSupport::TestFolderFixture {
protected:
    ClipFolderTest()
        : TestFolderFixture("examples-clip-")
    {
    }

    // A copy of the gen3 clip (160 x 96 display, 136 rows of 312 bytes) in a folder of the test's own.
    void SetUp() override
    {
        TestFolderFixture::SetUp();
        fs::copy(QIS_CLIP_FOLDER "/gen3", folder);
    }

    void writeRaw(size_t size) const
    {
        std::ofstream(folder / "frame.raw", std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
    }

    // Writes the fixture's metadata file `file` with `value` for the property `key` it holds as
    // `written`.
    void setProperty(const char* file, const std::string& key, uint64_t written, uint64_t value) const
    {
        std::string text;
        std::getline(std::ifstream(fs::path(QIS_CLIP_FOLDER "/gen3") / file), text, '\0');
        const std::string element = "<" + key + ">" + std::to_string(written) + "</" + key + ">";
        ASSERT_NE(text.find(element), std::string::npos) << text;
        text.replace(text.find(element), element.size(), "<" + key + ">" + std::to_string(value) + "</" + key + ">");
        std::ofstream(folder / file, std::ios::trunc) << text;
    }

    // Writes the fixture's capture set with another pitch.
    void setPitch(uint32_t pitch) const { setProperty("frame.xml", "pitch", 312, pitch); }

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

    // Why readClip refused the folder (empty when it read it) and how far reading it raised the peak
    // resident size of the process that read it, a child process of its own, in KiB. (The child
    // starts with the pages of this process that it shares.)
    std::pair<std::string, long> refusalAndGrowthKib() const
    {
        const RoadTest::ChildOutcome outcome = RoadTest::runChild([&](int report) {
            const long start = memoryKib("VmRSS:");
            const std::string message = refusal();
            RoadTest::tell(report, std::to_string(memoryKib("VmHWM:") - start) + "\n" + message);
            return 0;
        });
        const size_t lineEnd = outcome.report.find('\n');
        if (outcome.status != 0 || lineEnd == std::string::npos) {
            ADD_FAILURE() << "the child reading the clip: " << RoadTest::describe(outcome);
            return {"", 0};
        }
        return {outcome.report.substr(lineEnd + 1), std::stol(outcome.report.substr(0, lineEnd))};
    }

    // A size in /proc/self/status (VmRSS:, VmHWM:), in KiB.
    static long memoryKib(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(field, 0) == 0) {
                return std::stol(line.substr(field.size()));
            }
        }
        return -1;
    }

    static constexpr size_t kFrameBytes = 136 * 312;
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

// A stored row holds 208 samples of 12 bits, 312 bytes: a shorter pitch, even with a frame file of
// its size, is refused with both sizes, naming the capture set.
TEST_F(ClipFolderTest, APitchShorterThanAStoredRowIsRefusedWithBothSizes)
{
    for (const uint32_t pitch : {0u, 311u}) {
        SCOPED_TRACE(pitch);
        setPitch(pitch);
        writeRaw(136 * pitch);
        EXPECT_EQ(refusal(), (folder / "frame.xml").string() + ": its \"pitch\" of " + std::to_string(pitch) +
                                 " bytes is smaller than a stored row of the descriptor's width, 312 bytes");
    }
}

// A descriptor without rows is blamed for it, whatever the frame file holds: its schema's positive
// integer excludes 0.
TEST_F(ClipFolderTest, ADescriptorWithoutRowsIsRefusedNamingIt)
{
    setProperty("descriptor.xml", "storedHeight", 136, 0);
    EXPECT_EQ(refusal(), (folder / "descriptor.xml").string() +
                             ": Property 'storedHeight' does not match its constraints in the parent "
                             "'quorRawPictureTrackDescriptor'. Value must be in [1, 4294967295] range. storedHeight "
                             "takes a value from 1 to 4294967295.");
}

// Each member of the clip's metadata that its schema bounds, given each value just outside its
// type (and one of another sign or past 32 bits), is refused naming the file, the member and what
// the schema allows, as the schema texts give them; the values at the bounds are read.
TEST_F(ClipFolderTest, AValueOutsideItsSchemaTypeIsRefusedWithTheFileTheMemberAndWhatItAllows)
{
    struct Case {
        const char* file;
        const char* member;
        const char* written; // the fixture's value
        std::vector<std::string> outside;
        std::vector<std::string> atTheBounds;
        const char* allowed;
    };
    const Case cases[] = {
        {"frame.xml",
         "exposureIndex",
         "800",
         {"0", "-1", "4294967296"},
         {"1", "4294967295"},
         "a value from 1 to 4294967295"},
        {"frame.xml", "ndFilterIndex", "0", {"-1", "4294967296"}, {"0"}, "a value from 0 to 4294967295"},
        {"frame.xml",
         "colorTemperature",
         "5600",
         {"1999", "11001", "-5600"},
         {"2000", "11000"},
         "a value from 2000 to 11000"},
        {"frame.xml",
         "whiteBalanceTint",
         "0.000000",
         {"-16.01", "16.01", "1e9"},
         {"-16", "16"},
         "a value from -16.000000 to 16.000000"},
        {"descriptor.xml", "displayWidth", "160", {"0", "-160"}, {}, "a value from 1 to 4294967295"},
        {"descriptor.xml", "displayXOffset", "24", {"-1"}, {}, "a value from 0 to 4294967295"},
        {"descriptor.xml",
         "colorFilterArrayLayout",
         "rggb",
         {"xyz", "RGGB", ""},
         {"none", "bggr"},
         "one of 'none', 'grbg', 'gbrg', 'bggr', 'rggb'"},
        {"userPixelMask.xml", "xPos", "", {"-1"}, {"0"}, "a value from 0 to 4294967295"},
    };
    for (const Case& c : cases) {
        std::string text;
        std::getline(std::ifstream(fs::path(QIS_CLIP_FOLDER "/gen3") / c.file), text, '\0');
        // The member's first occurrence, whatever its value in the fixture when `written` is empty.
        const std::string open = std::string("<") + c.member + ">";
        const size_t start = text.find(open + c.written);
        ASSERT_NE(start, std::string::npos) << c.file << " has no " << c.member;
        const size_t end = text.find('<', start + open.size());
        const auto written = [&](const std::string& value) {
            std::string changed = text;
            changed.replace(start + open.size(), end - start - open.size(), value);
            std::ofstream(folder / c.file, std::ios::trunc) << changed;
        };
        for (const std::string& value : c.outside) {
            SCOPED_TRACE(std::string(c.file) + " " + c.member + " " + value);
            written(value);
            const std::string message = refusal();
            EXPECT_EQ(message.rfind((folder / c.file).string() + ": Property '" + c.member + "' ", 0), 0u) << message;
            EXPECT_TRUE(message.ends_with(std::string(". ") + c.member + " takes " + c.allowed + ".")) << message;
        }
        for (const std::string& value : c.atTheBounds) {
            SCOPED_TRACE(std::string(c.file) + " " + c.member + " " + value);
            written(value);
            EXPECT_EQ(refusal(), "");
        }
        fs::copy_file(fs::path(QIS_CLIP_FOLDER "/gen3") / c.file, folder / c.file,
                      fs::copy_options::overwrite_existing);
    }
}

// Each metadata file holds the root element of its role: one holding another root that the reader
// knows, whatever else it holds, is refused naming the file, what it holds and what belongs there,
// before anything it gives is used (a capture set as the mask, the descriptor and the capture set
// swapped, a QUORCORE capture set where the RAW one belongs).
TEST_F(ClipFolderTest, AMetadataFileInAnotherRoleIsRefusedNamingWhatItHoldsAndWhatBelongsThere)
{
    const std::pair<std::string, std::string> roles[] = {{"descriptor.xml", "quorRawPictureTrackDescriptor"},
                                                         {"frame.xml", "quorRawFrameCaptureSet"},
                                                         {"userPixelMask.xml", "userPixelMask"}};
    const std::string otherRoots[] = {"quorCorePictureTrackDescriptor", "quorCoreFrameCaptureSet",
                                      "quorRawDecoderParameters", "colorSpace"};
    const auto refusedAs = [&](const std::string& file, const std::string& holds, const std::string& belongs) {
        return (folder / file).string() + " holds a " + holds + ", where the clip's " + belongs + " belongs";
    };
    for (const auto& [file, belongs] : roles) {
        std::vector<std::string> held(std::begin(otherRoots), std::end(otherRoots));
        for (const auto& [other, root] : roles) {
            if (other != file) {
                held.push_back(root);
            }
        }
        for (const std::string& root : held) {
            SCOPED_TRACE(file + " holding " + root);
            std::ofstream(folder / file, std::ios::trunc) << "<" << root << "/>";
            EXPECT_EQ(refusal(), refusedAs(file, root, belongs));
        }
        fs::copy_file(fs::path(QIS_CLIP_FOLDER "/gen3") / file, folder / file, fs::copy_options::overwrite_existing);
    }
    // The fixture's own documents, whole: a capture set as the mask, and the two swapped (the
    // descriptor, read first, is named).
    const fs::path plain = QIS_CLIP_FOLDER "/gen3";
    fs::copy_file(plain / "frame.xml", folder / "userPixelMask.xml", fs::copy_options::overwrite_existing);
    EXPECT_EQ(refusal(), refusedAs("userPixelMask.xml", "quorRawFrameCaptureSet", "userPixelMask"));
    fs::copy_file(plain / "userPixelMask.xml", folder / "userPixelMask.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(plain / "frame.xml", folder / "descriptor.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(plain / "descriptor.xml", folder / "frame.xml", fs::copy_options::overwrite_existing);
    EXPECT_EQ(refusal(), refusedAs("descriptor.xml", "quorRawFrameCaptureSet", "quorRawPictureTrackDescriptor"));
}

// Each member of the fixture's metadata files given twice (its copy right after it, as a whole
// element) is refused naming the file, the member and the element it stands in, where its schema
// allows it once, which the metadata tree alone cannot tell for a property: it keeps the last value
// given. A pixel given twice (the mask lists any number) reads. The capture set's pitch, which the
// schema admits through its wildcard any number of times, is read by the host itself, once: given
// twice, it is refused as well.
TEST_F(ClipFolderTest, AMemberGivenTwiceIsRefusedWhereItsSchemaAllowsItOnce)
{
    const std::set<std::string> repeatable = {"pixelCoordinate"};
    for (const char* file : {"descriptor.xml", "frame.xml", "userPixelMask.xml"}) {
        std::vector<std::string> lines;
        std::ifstream plain(fs::path(QIS_CLIP_FOLDER "/gen3") / file);
        for (std::string line; std::getline(plain, line);) {
            lines.push_back(line);
        }
        // The writer puts each property on a line and each start and end tag of an element on a
        // line of its own; the open elements, innermost last.
        std::vector<std::pair<std::string, size_t>> open;
        for (size_t first = 1; first < lines.size(); ++first) {
            const std::string& line = lines[first];
            const size_t start = line.find('<');
            const size_t nameEnd = line.find_first_of(" >", start);
            if (line[start + 1] == '/') {
                open.pop_back();
                continue;
            }
            const std::string name = line.substr(start + 1, nameEnd - start - 1);
            size_t last = first;
            if (line.find("</") == std::string::npos) {
                open.emplace_back(name, first);
                // An element: its members, up to its end tag at its own indentation.
                const std::string end = line.substr(0, start) + "</" + name + ">";
                while (lines[last] != end && last + 1 < lines.size()) {
                    ++last;
                }
                if (open.size() == 1) {
                    continue; // the root
                }
            }
            SCOPED_TRACE(std::string(file) + ", " + name + " given twice");
            std::string text;
            for (size_t i = 0; i < lines.size(); ++i) {
                text += lines[i] + "\n";
                if (i == last) {
                    for (size_t j = first; j <= last; ++j) {
                        text += lines[j] + "\n";
                    }
                }
            }
            std::ofstream(folder / file, std::ios::trunc) << text;
            const std::string parent = open[open.size() - (last == first ? 1 : 2)].first;
            const std::string allowed =
                name == "pitch" ? "; the host reads it once." : ", whose schema allows it once.";
            EXPECT_EQ(refusal(), repeatable.count(name) ? std::string()
                                                        : (folder / file).string() + ": " + name +
                                                              " is given more than once in " + parent + allowed);
        }
        fs::copy_file(fs::path(QIS_CLIP_FOLDER "/gen3") / file, folder / file, fs::copy_options::overwrite_existing);
    }
}

// A capture set giving colorTemperature twice, 5600 then 2000, is refused rather than developed
// with the second value.
TEST_F(ClipFolderTest, AColorTemperatureGivenTwiceIsRefused)
{
    std::string text;
    std::getline(std::ifstream(fs::path(QIS_CLIP_FOLDER "/gen3") / "frame.xml"), text, '\0');
    const std::string given = "<colorTemperature>5600</colorTemperature>";
    ASSERT_NE(text.find(given), std::string::npos) << text;
    text.insert(text.find(given) + given.size(), "<colorTemperature>2000</colorTemperature>");
    std::ofstream(folder / "frame.xml", std::ios::trunc) << text;
    EXPECT_EQ(refusal(), (folder / "frame.xml").string() +
                             ": colorTemperature is given more than once in quorRawFrameCaptureSet, whose schema "
                             "allows it once.");
}

// What the wildcards of the descriptor's and the capture set's schemas admit (empty elements,
// texts of names no schema declares, elements holding such members, a name given twice) is read,
// and left out of the clip that the road develops: the clip reads as the plain one, member for
// member, but for the capture set's pitch, which the road gives itself.
TEST_F(ClipFolderTest, MembersTheWildcardsAdmitAreReadAndLeftOut)
{
    const auto written = [](const Road::Clip& clip) {
        std::vector<std::string> documents;
        for (const auto* tree : {&clip.descriptor, &clip.frame, &clip.pixelMask}) {
            const QuorImageSdk::Types::SdkString text = QuorImageSdk::Metadata::metaElementToXml(**tree, false);
            documents.emplace_back(text.c_str(), text.size());
        }
        return documents;
    };
    const std::vector<std::string> plain = written(Road::readClip(folder));
    const std::string admitted = "<abc/><cameraKey>1</cameraKey><cameraKey>2</cameraKey><lens><focus>3</focus>"
                                 "<iris/></lens><abc/>";
    for (const auto& [file, rootEnd] :
         {std::pair<std::string, std::string>{"descriptor.xml", "</quorRawPictureTrackDescriptor>"},
          {"frame.xml", "</quorRawFrameCaptureSet>"}}) {
        SCOPED_TRACE(file);
        std::string text;
        std::getline(std::ifstream(fs::path(QIS_CLIP_FOLDER "/gen3") / file), text, '\0');
        text.insert(text.find(rootEnd), admitted);
        std::ofstream(folder / file, std::ios::trunc) << text;
        EXPECT_EQ(written(Road::readClip(folder)), plain);
        fs::copy_file(fs::path(QIS_CLIP_FOLDER "/gen3") / file, folder / file, fs::copy_options::overwrite_existing);
    }
}

// A metadata file written in UTF-16 or UTF-32 is refused naming its encoding and what tells it, its
// byte order mark or the zero bytes beside its first characters, whichever byte comes first: one that
// starts with a zero byte is named around the reader's empty document.
TEST_F(ClipFolderTest, AMetadataFileInAnotherEncodingIsNamedWithIt)
{
    const std::string asUtf8 = "metadata XML is read as UTF-8";
    const std::string emptyDocument = ": Failed to parse XML string. XML parsing error: XML_ERROR_EMPTY_DOCUMENT.";
    const struct {
        const char* encoding;
        size_t unit;
        bool bigEndian;
        bool mark;
        std::string line; // after the file's path
    } cases[] = {
        {"UTF-16 big-endian without a mark", 2, true, false,
         " is UTF-16 (a zero byte before each of its first characters), and " + asUtf8 + emptyDocument},
        {"UTF-16 little-endian without a mark", 2, false, false,
         ": Failed to parse XML string. The document is UTF-16 (a zero byte after each of its first characters); " +
             asUtf8 + "."},
        {"UTF-32 little-endian with its mark", 4, false, true,
         ": Failed to parse XML string. The document is UTF-32 (its byte order mark); " + asUtf8 + "."},
        {"UTF-32 big-endian with its mark", 4, true, true,
         " is UTF-32 (its byte order mark), and " + asUtf8 + emptyDocument},
    };
    std::string plain;
    std::getline(std::ifstream(fs::path(QIS_CLIP_FOLDER "/gen3") / "frame.xml"), plain, '\0');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The fixture's text is ASCII: each character is a unit whose other bytes are zero.
        std::string text;
        const auto put = [&](char32_t character) {
            for (size_t byte = 0; byte < c.unit; ++byte) {
                const size_t shift = 8 * (c.bigEndian ? c.unit - 1 - byte : byte);
                text += static_cast<char>((character >> shift) & 0xff);
            }
        };
        if (c.mark) {
            put(U'\uFEFF');
        }
        for (const char character : plain) {
            put(static_cast<unsigned char>(character));
        }
        std::ofstream(folder / "frame.xml", std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(refusal(), (folder / "frame.xml").string() + c.line);
    }
}

// A pitch that is no whole number, or one past the unsigned 32 bits the transforms read, is refused
// naming the capture set and the value.
TEST_F(ClipFolderTest, APitchThatIsNoNumberIsRefusedNamingTheFile)
{
    const std::string noNumber = ": the frame metadata has no valid \"pitch\": '";
    const std::string past = " bytes is past 4294967295, the largest that the transforms read it to.";
    const std::pair<const char*, std::string> cases[] = {
        {"abc", noNumber + "abc' is no whole number of bytes."},
        {"-312", noNumber + "-312' is no whole number of bytes."},
        {"31 2", noNumber + "31 2' is no whole number of bytes."},
        {"4294967296", ": its \"pitch\" of 4294967296" + past},
        {"0018446744073709551616", ": its \"pitch\" of 18446744073709551616" + past},
    };
    for (const auto& [pitch, line] : cases) {
        SCOPED_TRACE(pitch);
        std::string text;
        std::getline(std::ifstream(fs::path(QIS_CLIP_FOLDER "/gen3") / "frame.xml"), text, '\0');
        text.replace(text.find("<pitch>312<"), 11, std::string("<pitch>") + pitch + "<");
        std::ofstream(folder / "frame.xml", std::ios::trunc) << text;
        EXPECT_EQ(refusal(), (folder / "frame.xml").string() + line);
    }
}

// Rows padded to a longer pitch read as the packed frame: each stored row, without what pads it,
// one after another, with the pitch of a stored row.
TEST_F(ClipFolderTest, RowsPaddedToALongerPitchReadAsThePackedFrame)
{
    const Road::Clip packed = Road::readClip(folder);
    ASSERT_EQ(packed.raw.size(), kFrameBytes);
    for (const uint32_t pitch : {320u, 400u}) {
        SCOPED_TRACE(pitch);
        setPitch(pitch);
        std::string padded;
        for (size_t row = 0; row < 136; ++row) {
            padded.append(reinterpret_cast<const char*>(packed.raw.data()) + row * 312, 312);
            padded.append(pitch - 312, '\xa5');
        }
        std::ofstream(folder / "frame.raw", std::ios::binary | std::ios::trunc) << padded;
        const Road::Clip read = Road::readClip(folder);
        EXPECT_TRUE(read.raw == packed.raw) << "the rows read differ from the packed frame's";
        EXPECT_EQ(read.frame->getRequiredPropertyAs<uint32_t>("pitch"), 312u);
    }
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

// A descriptor and a pitch that make a frame larger than the host develops are refused before the
// frame file (here endless) is read, with the frame's size and the ceiling; a frame at the ceiling
// is read, which the capped memory cannot hold.
TEST_F(ClipFolderTest, AFrameLargerThanTheHostDevelopsIsRefusedUnread)
{
    struct Case {
        uint64_t width;
        uint64_t height;
        uint64_t pitch;
        std::string expected;
    };
    const std::string frameFile = (folder / "frame.raw").string();
    const std::string ceiling =
        " bytes, larger than the 536870912 bytes of a 16384 x 16384 frame of 16-bit samples, the largest this host "
        "develops";
    const Case cases[] = {
        {65535, 65535, 98304,
         frameFile + ": the descriptor's 65535 rows of 98304 bytes make a frame of 6442352640" + ceiling},
        {208, 2147483647, 312,
         frameFile + ": the descriptor's 2147483647 rows of 312 bytes make a frame of 670014897864" + ceiling},
        {208, 16384, 32769,
         frameFile + ": the descriptor's 16384 rows of 32769 bytes make a frame of 536887296" + ceiling},
        {208, 16384, 32768, frameFile + " is too large to hold in memory"},
    };
    fs::remove(folder / "frame.raw");
    fs::create_symlink("/dev/zero", folder / "frame.raw");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", pitch " + std::to_string(c.pitch));
        setProperty("descriptor.xml", "storedWidth", 208, c.width);
        setProperty("descriptor.xml", "storedHeight", 136, c.height);
        setPitch(static_cast<uint32_t>(c.pitch));
        EXPECT_EQ(refusalWithAllocationsBelow(64 * 1024 * 1024), c.expected);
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

// A clip file that cannot be read is named with the system's reason, under NOT_FOUND only when it
// is not there: no permission is no missing file. (Root reads any file: the case takes another
// user's file access for the read, on this thread alone.)
TEST_F(ClipFolderTest, AnUnreadableFileIsRefusedWithTheSystemsReasonAndItsCode)
{
    struct Case {
        const char* name;
        void (*spoil)(const fs::path&);
        int32_t code;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& file) { fs::remove(file); }, QuorImageSdk::ResultCodeNotFound,
         "No such file or directory"},
        {"a folder",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         QuorImageSdk::ResultCodeUnknownError, "Is a directory"},
        {"not to be read", [](const fs::path& file) { fs::permissions(file, fs::perms::none); },
         QuorImageSdk::ResultCodeUnknownError, "Permission denied"},
    };
    // Searchable by the other user; the files keep their modes (0644).
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path file = folder / "frame.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(file);
        constexpr uid_t kNobody = 65534;
        const uid_t reader = ::geteuid() == 0 ? kNobody : ::geteuid();
        const auto before = static_cast<uid_t>(::setfsuid(reader));
        try {
            Road::readClip(folder);
            ADD_FAILURE() << "read";
        } catch (const Result& refused) {
            EXPECT_EQ(refused.getCode(), c.code) << refused.getCodeName();
            EXPECT_EQ(std::string(refused.getMessage()), "Cannot read " + file.string() + ": " + c.reason);
        }
        ::setfsuid(before);
        fs::remove_all(file);
        fs::copy_file(QIS_CLIP_FOLDER "/gen3/frame.xml", file);
    }
}

TEST_F(ClipFolderTest, AFileTooLargeForTheMemoryIsNamed)
{
    // The descriptor, read first, is some 130 KiB (its noise-reduction dataset), the frame file 41 KiB.
    EXPECT_EQ(refusalWithAllocationsBelow(32 * 1024),
              (folder / "descriptor.xml").string() + " is too large to hold in memory");
}

// Each piece of markup of a metadata file costs the XML parser a node and the reader perhaps a meta
// element, and each blob of a BlobArray text a blob of its own, far more than their bytes (a capture
// set of 500,000 empty unknown elements, 2 MB, took 160 MB more than the plain clip to read, 0.8 GB
// to develop). Each file of a clip with 500,000 of them in turn (empty elements, words of half a
// byte; 1 to 2 MB) is refused naming the file and what it holds too many of for its size, and what
// pays for itself is read: texts of distinct names, comments between texts, one-byte blobs, and a
// user pixel mask of 50,000 or 100,000 pixels as the writer writes it (4.6 and 9.3 MB), which a
// bound of 100,000 pieces of markup refused. Reading each takes no more memory than the plain clip's
// but for 80 times the file's size.
TEST_F(ClipFolderTest, MetadataIsReadOrRefusedAtTheCostOfItsBytes)
{
    struct Case {
        const char* file;
        const char* rootEnd;
        size_t count;
        std::function<std::string(size_t)> piece;
        std::string start; // of the pieces, and their end
        std::string end;
        std::string refusal;    // what the file holds too many of; empty when it reads
        std::string schemaLine; // for a file that reads, what its schema then says of it, if anything
    };
    const auto pixel = [](size_t i) {
        return "    <pixelCoordinate>\n        <xPos>" + std::to_string(4 * (i / 136)) + "</xPos>\n        <yPos>" +
               std::to_string(i % 136) + "</yPos>\n    </pixelCoordinate>\n";
    };
    const Case cases[] = {
        {"frame.xml", "</quorRawFrameCaptureSet>", 500000, [](size_t) { return "<a/>"; }, "", "",
         "members (sub elements and properties)", ""},
        {"descriptor.xml", "</quorRawPictureTrackDescriptor>", 500000, [](size_t) { return "0 "; },
         "<tbccForwardDataSets>", "00</tbccForwardDataSets>", "blobs in its BlobArray texts", ""},
        {"descriptor.xml", "</quorRawPictureTrackDescriptor>", 500000,
         [](size_t i) { return "<p" + std::to_string(i) + ">x</p" + std::to_string(i) + ">"; }, "", "", "", ""},
        {"userPixelMask.xml", "</userPixelMask>", 500000, [](size_t) { return "<!---->x"; }, "", "", "", ""},
        {"descriptor.xml", "</quorRawPictureTrackDescriptor>", 500000, [](size_t) { return "00 "; },
         "<tbccForwardDataSets>", "00</tbccForwardDataSets>", "",
         "Property 'tbccForwardDataSets' does not match its constraints in the parent "
         "'quorRawPictureTrackDescriptor'. Value length must be in [1, 16] range, while actual length is '500001'. "
         "tbccForwardDataSets takes a length from 1 to 16."},
        {"userPixelMask.xml", "</userPixelMask>", 50000, pixel, "", "", "", ""},
        {"userPixelMask.xml", "</userPixelMask>", 100000, pixel, "", "", "", ""},
    };
    const auto [plainRefusal, plainGrowth] = refusalAndGrowthKib();
    ASSERT_EQ(plainRefusal, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + std::to_string(c.count) + " pieces");
        const fs::path path = folder / c.file;
        std::string text;
        std::getline(std::ifstream(path), text, '\0');
        std::string pieces = c.start;
        for (size_t i = 0; i < c.count; ++i) {
            pieces += c.piece(i);
        }
        pieces += c.end;
        ASSERT_NE(text.find(c.rootEnd), std::string::npos);
        text.insert(text.find(c.rootEnd), pieces);
        std::ofstream(path, std::ios::trunc) << text;
        const auto [refusal, growth] = refusalAndGrowthKib();
        const std::string budgetRefusal = path.string() +
                                          ": Failed to parse XML string. Reading the document would take "
                                          "more than 80 times its " +
                                          std::to_string(text.size()) + " bytes in memory: it holds too many " +
                                          c.refusal + " for its size.";
        EXPECT_EQ(refusal, !c.refusal.empty()     ? budgetRefusal
                           : c.schemaLine.empty() ? std::string()
                                                  : path.string() + ": " + c.schemaLine);
        EXPECT_LE(growth - plainGrowth, static_cast<long>(80 * text.size() / 1024))
            << "KiB beyond the plain clip's " << plainGrowth << " KiB, for a file of " << text.size() << " bytes";
        fs::copy_file(fs::path(QIS_CLIP_FOLDER "/gen3") / c.file, path, fs::copy_options::overwrite_existing);
    }
}

// A file that comes through a FIFO in small writes is read whole. (How long 96 MiB take, over half a
// minute when each read cleared the whole buffer again and about a second now, road_benchmark
// measures.)
TEST(InputFileTest, AFifoFedInSmallWritesIsReadWhole)
{
    const TestSupport::TemporaryFolder work("examples-clip-fifo-");
    const fs::path fifo = work.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::vector<uint8_t> written(size_t{96} << 20);
    for (size_t at = 0; at < written.size(); ++at) {
        written[at] = static_cast<uint8_t>(at % 251);
    }
    std::thread writer([&] {
        const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        constexpr size_t kPiece = 4096;
        for (size_t at = 0; descriptor >= 0 && at < written.size(); at += kPiece) {
            if (::write(descriptor, written.data() + at, kPiece) != static_cast<ssize_t>(kPiece)) {
                break;
            }
        }
        ::close(descriptor);
    });
    const std::vector<uint8_t> bytes = Road::readFileBytes(fifo, written.size());
    writer.join();
    EXPECT_TRUE(bytes == written) << bytes.size() << " bytes";
}

} // namespace
