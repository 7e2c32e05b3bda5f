// Module files that are not complete shared objects for this machine, most often copies cut short
// by an interrupted copy or a full disk, are refused before the loader maps segments they do not have.
#include "CapturingLogger.h"
#include "PluginFixtureFolder.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace QuorImageSdk::Plugin {
namespace {

using TestSupport::PluginFixtureFolder;

using Bytes = std::vector<char>;
using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);

// Offsets such as kHuge - 8 and kHuge - 4 wrap past 2^64 once a size is added to them, and the
// tests still expect the "beyond the end" refusal for them.
constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();

// Reads the whole fixture module into memory. Each test starts from these bytes and damages only
// its own copy.
Bytes fixtureModuleBytes()
{
    std::ifstream file(std::string(QIS_PLUGIN_FIXTURE_DIR) + "/libfixture_accepting.9.0.1.so", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// An existing file of the same name is replaced. The temporary stream closes at the end of the
// statement, so the file is complete on disk before the returned path is used.
std::string writeModule(const PluginFixtureFolder& folder, const std::string& fileName, const Bytes& bytes)
{
    const std::string path = folder.path() + "/" + fileName;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Copies the ELF header from the start of the bytes with memcpy rather than casting the buffer.
// module must hold at least sizeof(Header) bytes.
Header headerOf(const Bytes& module)
{
    Header header{};
    std::memcpy(&header, module.data(), sizeof header);
    return header;
}

// The offset of program header index in module.
size_t segmentOffset(const Bytes& module, size_t index)
{
    // Entries are taken to be sizeof(Segment) apart, and e_phentsize is not read. For example,
    // e_phoff 64 and index 2 give 64 + 2 * 56 = 176 with 64-bit entries.
    return headerOf(module).e_phoff + index * sizeof(Segment);
}

// Reads the entry from the bytes as they stand, so after a patch it returns the damaged values.
Segment segmentOf(const Bytes& module, size_t index)
{
    Segment segment{};
    std::memcpy(&segment, module.data() + segmentOffset(module, index), sizeof segment);
    return segment;
}

// The indexes of the module's loadable segments, in table order.
std::vector<size_t> loadableSegments(const Bytes& module)
{
    std::vector<size_t> indexes;
    for (size_t i = 0; i < headerOf(module).e_phnum; ++i) {
        if (segmentOf(module, i).p_type == PT_LOAD) {
            indexes.push_back(i);
        }
    }
    return indexes;
}

// The first loadable segment whose file content does not fit in size bytes.
size_t firstSegmentBeyond(const Bytes& module, uint64_t size)
{
    for (size_t index : loadableSegments(module)) {
        const Segment segment = segmentOf(module, index);
        // A segment needs the file bytes up to p_offset + p_filesz. For example, a segment at 4096
        // with 2000 file bytes ends at 6096 and does not fit in a cut of 5000.
        if (segment.p_offset + segment.p_filesz > size) {
            return index;
        }
    }
    // Reached only when no loadable segment crosses size. The test is marked failed, and index 0
    // then goes into the expected message.
    ADD_FAILURE() << "every loadable segment fits in " << size << " bytes";
    return 0;
}

// The end of the file content of the loadable segment that ends last.
uint64_t loadableEnd(const Bytes& module)
{
    uint64_t end = 0;
    for (size_t index : loadableSegments(module)) {
        const Segment segment = segmentOf(module, index);
        // Keeps the largest end, not the end of the last entry in table order, so segments listed
        // out of file order are still covered.
        end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

std::string beyondTheEnd(const std::string& what, uint64_t size)
{
    // Builds the reason the loader is expected to report. For example, ("program header table",
    // 9000) gives "program header table lies beyond the end of the file (9000 bytes): ...".
    return what + " lies beyond the end of the file (" + std::to_string(size) +
           " bytes): the file is cut short or damaged";
}

std::string segmentBeyondTheEnd(size_t index, uint64_t size)
{
    return beyondTheEnd("loadable segment " + std::to_string(index), size);
}

template <typename Field>
void patch(Bytes& module, size_t offset, Field value)
{
    // Writes the value in host byte order. The template argument fixes how many bytes change, so
    // patch<uint16_t> writes 2 bytes and leaves the neighbouring fields alone.
    std::memcpy(module.data() + offset, &value, sizeof value);
}

Result loadResult(const std::string& path)
{
    // Uses a fresh DynamicModule for each call, so each result comes from the file exactly as it
    // was just written.
    DynamicModule module(path);
    return module.load();
}

std::string loadFailure(const std::string& path, const std::string& reason)
{
    return "Error while loading plugin (" + path + "): " + reason;
}

TEST(DamagedModule, CopiesCutShortAreRefusedNamingTheFile)
{
    const Bytes module = fixtureModuleBytes();
    const uint64_t lastEnd = loadableEnd(module);
    // Keeps the fixed 3000-byte cut below lastEnd, so that cut also leaves some loadable segment
    // short.
    ASSERT_GT(lastEnd, 3001u);
    // Half of what the loader maps: a build with debug information carries much more after it. The
    // cut at 64 KiB stays before the end of what the loader maps in an optimised build too.
    const uint64_t cuts[] = {0, 10, 3000, std::min<uint64_t>(65536, lastEnd - 2), lastEnd / 2, lastEnd - 1};
    PluginFixtureFolder folder;
    for (const uint64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " bytes");
        // Every cut reuses the same file name, so the folder holds one truncated copy at a time.
        const std::string path = writeModule(folder, "libcut.9.0.1.so", Bytes(module.begin(), module.begin() + cut));
        // Cuts of 0 and 10 bytes are shorter than the 64-byte ELF header and expect the header
        // reason. A longer cut expects the name of the first loadable segment in table order whose
        // end passes the cut.
        const std::string reason = cut < sizeof(Header)
                                       ? "file of " + std::to_string(cut) + " bytes is too short for an ELF header"
                                       : segmentBeyondTheEnd(firstSegmentBeyond(module, cut), cut);
        EXPECT_EQ(loadResult(path), Result(8, loadFailure(path, reason).c_str()));
    }
    // The untruncated bytes, written the same way, must load, so each refusal comes from the cut
    // and not from the writing.
    const std::string intact = writeModule(folder, "libintact.9.0.1.so", module);
    EXPECT_TRUE(loadResult(intact).isSuccess());
}

TEST(DamagedModule, HeadersNotOfACompleteSharedObjectForThisMachineAreRefused)
{
    const Bytes module = fixtureModuleBytes();
    const uint64_t size = module.size();
    // front and back require the fixture to have at least one loadable segment.
    const size_t firstLoad = loadableSegments(module).front();
    const size_t lastLoad = loadableSegments(module).back();
    // Read from the intact bytes, so the lambda below can size p_filesz against the real p_offset.
    const Segment last = segmentOf(module, lastLoad);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string reason;
    };
    const Case cases[] = {
        {"bad magic", [](Bytes& m) { m[1] = 'X'; }, "not an ELF file"},
        {"32-bit class", [](Bytes& m) { m[EI_CLASS] = ELFCLASS32; }, "not a 64-bit ELF file"},
        {"big-endian", [](Bytes& m) { m[EI_DATA] = ELFDATA2MSB; }, "not a little-endian ELF file"},
        {"other machine", [](Bytes& m) { patch<uint16_t>(m, offsetof(Header, e_machine), EM_AARCH64); },
         "ELF file for machine 183, not this machine (62)"},
        {"executable", [](Bytes& m) { patch<uint16_t>(m, offsetof(Header, e_type), ET_EXEC); },
         "not an ELF shared object (type 2)"},
        {"ELF header size", [](Bytes& m) { patch<uint16_t>(m, offsetof(Header, e_ehsize), 52); },
         "unexpected ELF header size 52"},
        {"program header size", [](Bytes& m) { patch<uint16_t>(m, offsetof(Header, e_phentsize), 32); },
         "unexpected program header size 32"},
        {"program header table past the end",
         [&](Bytes& m) { patch<uint64_t>(m, offsetof(Header, e_phoff), size - sizeof(Segment) + 1); },
         beyondTheEnd("program header table", size)},
        {"program header table offset that overflows",
         [](Bytes& m) { patch<uint64_t>(m, offsetof(Header, e_phoff), kHuge - 8); },
         beyondTheEnd("program header table", size)},
        {"too many program headers", [](Bytes& m) { patch<uint16_t>(m, offsetof(Header, e_phnum), 0xffff); },
         beyondTheEnd("program header table", size)},
        {"last loadable segment one byte past the end",
         [&](Bytes& m) {
             // Makes the segment end at size + 1, one byte past the file. For example, p_offset
             // 8000 and size 9000 give p_filesz 1001.
             patch<uint64_t>(m, segmentOffset(m, lastLoad) + offsetof(Segment, p_filesz), size - last.p_offset + 1);
         },
         segmentBeyondTheEnd(lastLoad, size)},
        {"loadable segment offset that overflows",
         [&](Bytes& m) { patch<uint64_t>(m, segmentOffset(m, firstLoad) + offsetof(Segment, p_offset), kHuge - 4); },
         segmentBeyondTheEnd(firstLoad, size)},
    };
    PluginFixtureFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the intact bytes, so the damage never accumulates across
        // cases.
        Bytes damaged = module;
        c.damage(damaged);
        const std::string path = writeModule(folder, "libdamaged.9.0.1.so", damaged);
        EXPECT_EQ(loadResult(path), Result(8, loadFailure(path, c.reason).c_str()));
    }
}

std::string buildIdOf(const std::string& path)
{
    DynamicModule module(path);
    // Expects examination to succeed before the ID is read. The damaged-note cases must therefore
    // still pass examination and lose only the ID.
    EXPECT_TRUE(module.examine().isSuccess());
    return module.getBuildId();
}

// The offset of the build-ID note's description in module, found by its bytes.
size_t buildIdOffset(const Bytes& module, const std::string& hex)
{
    std::string bytes;
    // Turns the hex text back into raw bytes two digits at a time, so "a0b1" becomes 0xa0 0xb1. An
    // odd trailing digit is skipped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    // The first match is taken, which assumes the ID bytes do not occur anywhere earlier in the
    // file.
    const auto found = std::search(module.begin(), module.end(), bytes.begin(), bytes.end());
    EXPECT_NE(found, module.end());
    return static_cast<size_t>(found - module.begin());
}

TEST(DamagedModule, BuildIdIsReadFromTheNoteSegmentsOrNotAtAll)
{
    const Bytes module = fixtureModuleBytes();
    PluginFixtureFolder folder;
    const std::string id = buildIdOf(writeModule(folder, "libintact.9.0.1.so", module));
    ASSERT_EQ(id.size(), 40u) << id; // the link editor's default, a SHA-1
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    // A module added as "accepting" must give the same ID and one added as "refusing" a different
    // one, so the ID follows the content, not the path.
    EXPECT_EQ(buildIdOf(folder.add("accepting", "libcopy.9.0.1.so")), id);
    EXPECT_NE(buildIdOf(folder.add("refusing", "librefusing.9.0.1.so")), id);

    // A note header: name size, description size, type; then the name "GNU\0" and the description.
    const size_t description = buildIdOffset(module, id);
    // Steps back over the 4-byte name "GNU\0" and the 12-byte note header. For example, a
    // description at 0x2a4 puts the header at 0x2a4 - 16 = 0x294.
    const size_t noteHeader = description - 4 - sizeof(ElfW(Nhdr));
    // Changes every PT_NOTE entry, so the ID cannot still be read from another note segment.
    const auto everyNoteSegment = [](Bytes& m, const std::function<void(size_t)>& change) {
        for (size_t i = 0; i < headerOf(m).e_phnum; ++i) {
            if (segmentOf(m, i).p_type == PT_NOTE) {
                change(i);
            }
        }
    };
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"no note segment",
         [&](Bytes& m) { everyNoteSegment(m, [&](size_t i) { patch<uint32_t>(m, segmentOffset(m, i), PT_NULL); }); }},
        {"note segments past the end of the file",
         [&](Bytes& m) {
             everyNoteSegment(m, [&](size_t i) {
                 // Each note segment keeps its size but starts 8 bytes before the end, so its
                 // content runs past the end of the file.
                 patch<uint64_t>(m, segmentOffset(m, i) + offsetof(Segment, p_offset), m.size() - 8);
             });
         }},
        {"description longer than its segment",
         [&](Bytes& m) { patch<uint32_t>(m, noteHeader + offsetof(ElfW(Nhdr), n_descsz), 0x7fffffff); }},
        {"name longer than its segment",
         [&](Bytes& m) { patch<uint32_t>(m, noteHeader + offsetof(ElfW(Nhdr), n_namesz), 0xffffffff); }},
        {"note of another type", [&](Bytes& m) { patch<uint32_t>(m, noteHeader + offsetof(ElfW(Nhdr), n_type), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = module;
        c.damage(damaged);
        // Every case must leave the ID empty, even though buildIdOf still expects examination to
        // succeed.
        EXPECT_EQ(buildIdOf(writeModule(folder, "libdamaged.9.0.1.so", damaged)), "");
    }
}

// One note as the link editor lays it out in a segment aligned to alignment: the header, the name
// with its terminating zero, and the description, each of the last two starting at a multiple of
// alignment counted from the note's start, and the note padded to one too.
Bytes note(uint32_t type, const std::string& name, const Bytes& description, size_t alignment)
{
    // Rounds the size up to a multiple of alignment. For example, 17 bytes at alignment 8 become
    // 24.
    const auto padTo = [alignment](Bytes& bytes) {
        bytes.resize((bytes.size() + alignment - 1) / alignment * alignment);
    };
    // The name size counts the terminating zero, so "GNU" is recorded as 4.
    const ElfW(Nhdr) header{static_cast<uint32_t>(name.size() + 1), static_cast<uint32_t>(description.size()), type};
    // Header plus name. For example, "stapsd" gives 12 + 7 = 19 bytes, padded to 20 at alignment 4
    // or to 24 at alignment 8.
    Bytes bytes(sizeof header + name.size() + 1);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, name.c_str(), name.size() + 1);
    padTo(bytes);
    bytes.insert(bytes.end(), description.begin(), description.end());
    // Padding after the description lets the next note start aligned when notes are concatenated.
    padTo(bytes);
    return bytes;
}

// module with notes appended at its end as its one note segment, of alignment align.
Bytes withNoteSegment(const Bytes& module, const Bytes& notes, uint64_t align)
{
    Bytes changed = module;
    // Pads the file to a multiple of 8 first, so the appended notes start at an offset that suits
    // both alignments.
    changed.resize((changed.size() + 7) / 8 * 8);
    const uint64_t offset = changed.size();
    changed.insert(changed.end(), notes.begin(), notes.end());
    // The first PT_NOTE entry is pointed at the appended notes, and any later ones become PT_NULL.
    // The appended segment is then the only note segment.
    bool placed = false;
    for (size_t i = 0; i < headerOf(changed).e_phnum; ++i) {
        if (segmentOf(changed, i).p_type != PT_NOTE) {
            continue;
        }
        if (placed) {
            patch<uint32_t>(changed, segmentOffset(changed, i), PT_NULL);
            continue;
        }
        Segment segment = segmentOf(changed, i);
        segment.p_offset = offset;
        segment.p_filesz = notes.size();
        segment.p_align = align;
        patch(changed, segmentOffset(changed, i), segment);
        placed = true;
    }
    // Fails the test if the module had no PT_NOTE entry to reuse.
    EXPECT_TRUE(placed);
    return changed;
}

TEST(ModuleNotes, BuildIdIsReadFromNotesAlignedToFourOrEightBytesWhereverItStands)
{
    const Bytes module = fixtureModuleBytes();
    Bytes id(20);
    for (size_t i = 0; i < id.size(); ++i) {
        // The description bytes run from 0xa0 to 0xb3, and hex is their expected text.
        id[i] = static_cast<char>(0xa0 + i);
    }
    const std::string hex = "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3";
    // A name and a description whose lengths are not multiples of 8, nor the name's of 4.
    const Bytes other = {1, 2, 3, 4, 5, 6};
    PluginFixtureFolder folder;
    for (const size_t alignment : {4u, 8u}) {
        // The property note before the build ID has a 6-byte description, and the "stapsd" note a
        // 7-byte name. The build ID is found only if each note is padded to the segment's
        // alignment.
        const Bytes buildId = note(NT_GNU_BUILD_ID, "GNU", id, alignment);
        const Bytes before = note(NT_GNU_PROPERTY_TYPE_0, "GNU", other, alignment);
        const Bytes oddName = note(3, "stapsd", other, alignment);
        const struct {
            const char* name;
            Bytes notes;
        } cases[] = {
            {"build ID alone", buildId},
            {"build ID after another note",
             [&] {
                 Bytes notes = before;
                 notes.insert(notes.end(), buildId.begin(), buildId.end());
                 return notes;
             }()},
            {"build ID after a note with an odd name",
             [&] {
                 Bytes notes = oddName;
                 notes.insert(notes.end(), buildId.begin(), buildId.end());
                 return notes;
             }()},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", alignment " + std::to_string(alignment));
            EXPECT_EQ(buildIdOf(writeModule(folder, "libnotes.9.0.1.so", withNoteSegment(module, c.notes, alignment))),
                      hex);
        }
        // Cut before or inside the description, or with sizes past the segment: no build ID.
        const size_t descriptionEnd = (sizeof(ElfW(Nhdr)) + 4 + alignment - 1) / alignment * alignment + id.size();
        const struct {
            const char* name;
            std::function<void(Bytes&)> damage;
        } damaged[] = {
            {"cut where the description starts", [&](Bytes& n) { n.resize(descriptionEnd - id.size()); }},
            {"cut inside the description", [&](Bytes& n) { n.resize(descriptionEnd - 1); }},
            {"name past the segment", [](Bytes& n) { patch<uint32_t>(n, offsetof(ElfW(Nhdr), n_namesz), 0xfffffffd); }},
            {"description past the segment",
             [](Bytes& n) { patch<uint32_t>(n, offsetof(ElfW(Nhdr), n_descsz), 0xffffffff); }},
        };
        for (const auto& c : damaged) {
            SCOPED_TRACE(std::string(c.name) + ", alignment " + std::to_string(alignment));
            // Only the build-ID note is damaged, and it stands alone in the segment.
            Bytes notes = buildId;
            c.damage(notes);
            EXPECT_EQ(buildIdOf(writeModule(folder, "libnotes.9.0.1.so", withNoteSegment(module, notes, alignment))),
                      "");
        }
    }
}

TEST(ModuleNotes, ACopyOfAModuleWhoseNoteSegmentIsAlignedToEightBytesIsRefused)
{
    Bytes module = fixtureModuleBytes();
    PluginFixtureFolder folder;
    const std::string id = buildIdOf(writeModule(folder, "libintact.9.0.1.so", module));
    for (size_t i = 0; i < headerOf(module).e_phnum; ++i) {
        if (segmentOf(module, i).p_type == PT_NOTE) {
            // p_align is set to 8 only after checking that the segment's offset is already a
            // multiple of 8.
            ASSERT_EQ(segmentOf(module, i).p_offset % 8, 0u);
            patch<uint64_t>(module, segmentOffset(module, i) + offsetof(Segment, p_align), 8);
        }
    }
    // Two files with identical bytes. The first loads, and the second is expected to be refused as
    // a copy with the same build ID.
    const std::string loaded = writeModule(folder, "libloaded.9.0.1.so", module);
    const std::string copy = writeModule(folder, "libcopy.9.0.1.so", module);
    EXPECT_EQ(buildIdOf(loaded), id);
    TestSupport::CapturingLogger logger;
    Host host;

    const char* paths[] = {loaded.c_str(), copy.c_str()};
    // The call as a whole ends with code 8, the same code the single-module refusals use.
    EXPECT_EQ(host.loadPluginFiles(paths, 2).getCode(), 8);

    // Only the first file's plugin reached its initialize and register steps.
    EXPECT_EQ(folder.trace(), (std::vector<std::string>{"accepting initialize", "accepting register"}));
    ASSERT_FALSE(logger.lines().empty());
    // The last logged line names the copy, the module it duplicates and the shared build ID.
    EXPECT_EQ(logger.lines().back().text,
              "[QUOR Image SDK]Error registering '" + copy + "' dynamic plugin: " +
                  loadFailure(copy, "it is a copy of the plugin loaded from '" + loaded + "' (build ID " + id + ")") +
                  "'.");
    // Unloads explicitly while the logger is still installed and the folder still exists.
    host.unloadPlugins();
}

TEST(DamagedModule, HostWarnsNamingTheFileAndTriesTheNextModule)
{
    const Bytes module = fixtureModuleBytes();
    const uint64_t half = loadableEnd(module) / 2;
    PluginFixtureFolder folder;
    // Keeps only the first half of the loadable content, so this file must be refused.
    const std::string cut =
        writeModule(folder, "libcpufmatransforms.9.0.1.so", Bytes(module.begin(), module.begin() + half));
    // A working module is added next to the cut one. The host must skip the cut file and settle on
    // this one.
    const std::string accepted = folder.addAsModule("accepting", "cputransforms");
    TestSupport::CapturingLogger logger;
    Host host;

    const Types::UUID platforms[] = {Platform::cpuPlatformId()};
    EXPECT_TRUE(host.loadPlugins(platforms, 1, folder.path().c_str()).isSuccess());

    std::vector<std::string> warnings;
    for (const TestSupport::CapturedLine& line : logger.lines()) {
        // Only level-2 lines are compared, and exactly one is expected: the one naming the cut
        // file.
        if (line.level == 2) {
            warnings.push_back(line.text);
        }
    }
    const std::string reason = segmentBeyondTheEnd(firstSegmentBeyond(module, half), half);
    EXPECT_EQ(warnings, std::vector<std::string>{"[QUOR Image SDK]Couldn't load '" + cut +
                                                 "' dynamic plugin: " + loadFailure(cut, reason)});
    // The CPU platform's plugin path is the accepted module, so loading went on past the failure.
    EXPECT_EQ(host.getPluginPath(Platform::cpuPlatformId()), accepted);
    host.unloadPlugins();
}

} // namespace
} // namespace QuorImageSdk::Plugin
