// Writes a synthetic RAW clip (SyntheticClip.h) to a folder: the picture track descriptor
// ("descriptor.xml"), the capture set of its frame ("frame.xml"), the user-marked pixels
// ("userPixelMask.xml") and the frame's packed 12-bit "rggb" mosaic ("frame.raw", storedHeight
// rows of storedWidth x 3 / 2 bytes).
//
// make_synthetic_clip [--] CLIP_FOLDER [gen3|gen2] [DISPLAY_WIDTH DISPLAY_HEIGHT]
// make_synthetic_clip --help (kUsage below)
//
// gen3 (the default) is a third-generation clip (Telu4, second-generation texture), gen2 one of
// a first-generation camera (Telu3, first-generation texture). Either may be left out: a size may
// follow the folder directly. The display size defaults to 160 x 96; the stored frame adds 48
// columns and 40 rows around it, the display rectangle starting at (24, 20).

#include "FileSizeLimit.h"
#include "HelpOption.h"
#include "OneLine.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "StandardOutput.h"
#include "SyntheticClip.h"
#include "WholeNumber.h"
#include "road/FileReplacement.h"
#include "road/InputGuard.h"
#include "road/MemoryShortage.h"
#include "road/NewFolders.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using SyntheticClip::ClipGeometry;

QuorImageSdk::Types::SdkString xmlText(const IMetaElement& element)
{
    return QuorImageSdk::Metadata::metaElementToXml(element, false);
}

std::span<const uint8_t> bytesOf(const QuorImageSdk::Types::SdkString& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What the clip's files hold: the texts of descriptor.xml, frame.xml and userPixelMask.xml, and the
// mosaic of frame.raw.
struct ClipContents {
    QuorImageSdk::Types::SdkString texts[3];
    std::vector<uint8_t> mosaic;
};

ClipContents makeContents(const ClipGeometry& clip, bool gen3)
{
    const SharedPtr<IMetaElement> descriptor = SyntheticClip::makeDescriptor(clip, gen3);
    const SharedPtr<IMetaElement> frame = SyntheticClip::makeFrame(clip);
    return {{xmlText(*descriptor), xmlText(*frame), xmlText(*SyntheticClip::makePixelMask())},
            SyntheticClip::makeMosaic(clip, SyntheticClip::whiteBalanceGains(*descriptor, *frame))};
}

constexpr uint32_t kLargestSide = 16384;

constexpr const char* kUsage =
    "usage: make_synthetic_clip [--] CLIP_FOLDER [gen3|gen2] [DISPLAY_WIDTH DISPLAY_HEIGHT]\n"
    "  gen3 (the default) is a third-generation clip (Telu4), gen2 one of a first-generation camera (Telu3);\n"
    "  the generation and the size may each be left out: CLIP_FOLDER 4096 2160 is a gen3 clip of that size;\n"
    "  the display size is 160 x 96 by default, from 64 x 32 to 16384 x 16384, its width a multiple of 8 and\n"
    "  its height even; the stored frame adds 48 columns and 40 rows around it\n"
    "  --help, -h prints this usage and does nothing else, wherever it stands before a --\n"
    "  -- ends the options: a CLIP_FOLDER after it may start with '-'\n"
    "  Exit status: 0 when the clip was written; 1 when it could not be (the reason on standard error) and when\n"
    "  standard output could not be written (the clip is written all the same); 2 for a wrong command line.\n";

// A display side: a whole number from lowest to kLargestSide, a multiple of step; else empty, with
// the line that says why in `problem`.
std::optional<uint32_t> parseSide(const char* text, const char* name, uint32_t lowest, uint32_t step,
                                  std::string& problem)
{
    const std::optional<uint32_t> side = Examples::parseWholeNumber(text, lowest, kLargestSide);
    if (!side || *side % step != 0) {
        problem = std::string(name) + " is a whole number from " + std::to_string(lowest) + " to " +
                  std::to_string(kLargestSide) + (step == 8 ? ", a multiple of 8" : ", even") + ", not '" + text + "'";
        return std::nullopt;
    }
    return side;
}

bool isGeneration(std::string_view text)
{
    return text == "gen3" || text == "gen2";
}

// The line that says what is wrong with the command line, empty when nothing is; else `arguments`
// are its arguments after the program's name, a `--` left out, and `generation` the clip's. The
// argument after the folder is the generation when it is one, and the display width when it starts
// with a digit or when two arguments follow the folder, as a size does (+64 32 is a wrong width);
// else it is taken for a wrong generation. The program takes no option: anything before a `--` that
// looks like one is refused rather than taken for a folder or a generation (after a width or a
// generation, it is refused as a size: -64 is a negative width).
std::string commandLineProblem(int argc, char** argv, std::vector<std::string>& arguments, std::string& generation,
                               ClipGeometry& clip)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool sizeGoesHere = arguments.size() == 2 || (arguments.size() == 3 && isGeneration(arguments[1]));
        if (!optionsEnded && arg == Examples::kEndOfOptions) {
            optionsEnded = true;
        } else if (!optionsEnded && !sizeGoesHere && arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + std::string(arg) + "'";
        } else {
            arguments.emplace_back(arg);
        }
    }
    if (arguments.empty()) {
        return "CLIP_FOLDER is missing";
    }
    if (arguments[0].empty()) {
        return "CLIP_FOLDER is an empty path";
    }
    const bool generationGiven = arguments.size() > 1 && isGeneration(arguments[1]);
    const bool widthFollowsFolder =
        !generationGiven && arguments.size() > 1 &&
        (arguments.size() == 3 || (!arguments[1].empty() && arguments[1][0] >= '0' && arguments[1][0] <= '9'));
    if (arguments.size() > 1 && !generationGiven && !widthFollowsFolder) {
        return "the generation is gen3 or gen2, not '" + arguments[1] + "'";
    }
    generation = generationGiven ? arguments[1] : "gen3";
    const size_t widthAt = generationGiven ? 2 : 1;
    if (arguments.size() > widthAt + 2) {
        return "one argument too many: '" + arguments[widthAt + 2] + "'";
    }
    std::string problem;
    if (arguments.size() > widthAt) {
        const std::optional<uint32_t> width = parseSide(arguments[widthAt].c_str(), "DISPLAY_WIDTH", 64, 8, problem);
        if (width && arguments.size() == widthAt + 1) {
            return "DISPLAY_HEIGHT is missing";
        }
        const std::optional<uint32_t> height =
            width ? parseSide(arguments[widthAt + 1].c_str(), "DISPLAY_HEIGHT", 32, 2, problem) : std::nullopt;
        if (height) {
            clip.displayWidth = static_cast<int>(*width);
            clip.displayHeight = static_cast<int>(*height);
        }
    }
    return problem;
}

// Writes the clip the command line asks for; the exit status, finished through `output`.
int makeSyntheticClip(int argc, char** argv, Examples::StandardOutput& output)
{
    if (Examples::asksForHelp(argc, argv)) {
        std::cout << kUsage;
        return output.finish(0);
    }
    ClipGeometry clip;
    std::vector<std::string> arguments;
    std::string generation;
    const std::string problem = commandLineProblem(argc, argv, arguments, generation, clip);
    if (!problem.empty()) {
        std::cerr << "make_synthetic_clip: ";
        Examples::writeOneLine(std::cerr, problem);
        std::cerr << '\n' << kUsage;
        return output.finish(2);
    }
    const std::filesystem::path folder(arguments[0]);
    const std::string written = "a " + generation + " clip of " + std::to_string(clip.storedWidth()) + " x " +
                                std::to_string(clip.storedHeight()) + " samples";
    try {
        Road::NewFolders newFolders(folder);
        const std::filesystem::path names[] = {folder / "descriptor.xml", folder / "frame.xml",
                                               folder / "userPixelMask.xml", folder / "frame.raw"};
        Road::refuseSharedOutputs(names);
        // Every file is written before any is replaced, so that a failure leaves an earlier clip whole.
        // The new files have no name until then, so only their naming takes the folder's lock.
        Road::FileReplacement files[] = {newFolders.newFile("descriptor.xml"), newFolders.newFile("frame.xml"),
                                         newFolders.newFile("userPixelMask.xml"), newFolders.newFile("frame.raw")};
        std::optional<ClipContents> made;
        try {
            made = makeContents(clip, generation == "gen3");
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const Result& failure) {
            if (Road::isMemoryShortage(failure)) {
                throw std::bad_alloc();
            }
            throw;
        } catch (const std::exception& failure) {
            // What the image core or the metadata refused, which names no path.
            throw std::runtime_error("cannot write " + written + " to " + folder.string() + ": " + failure.what());
        }
        const std::span<const uint8_t> contents[] = {bytesOf(made->texts[0]), bytesOf(made->texts[1]),
                                                     bytesOf(made->texts[2]), made->mosaic};
        // A file written in place to a device (or to a descriptor's file) is written whole before any
        // new file takes its name too, so that a device that refuses the bytes (/dev/full) fails the
        // run with the earlier clip whole. A stream written in place (a FIFO, a pipe, a socket) gets
        // its bytes once the others have their names, so that what a reader receives through it comes
        // after the clip's other files changed, which develop_clip checks.
        for (size_t file = 0; file < std::size(files); ++file) {
            if (!files[file].writesToAStream()) {
                files[file].write(contents[file].data(), contents[file].size());
                if (files[file].writesInPlace()) {
                    files[file].commit();
                }
            }
        }
        // Runs into one folder name their files in turn, under its lock, and develop_clip (which opens
        // them under a shared lock) sees one run's whole clip. The folders that are missing are made
        // then, so that a run that fails or is ended before has made none. A wait for the lock is said
        // once, however often the folder is opened again.
        bool saidWaiting = false;
        newFolders.commit(files, [&] {
            if (!saidWaiting) {
                saidWaiting = true;
                std::cerr << "make_synthetic_clip: waiting for ";
                Examples::writeOneLine(std::cerr, folder.native());
                std::cerr << ", which another run holds locked\n";
            }
        });
        for (size_t file = 0; file < std::size(files); ++file) {
            if (files[file].writesInPlace()) {
                files[file].write(contents[file].data(), contents[file].size());
                files[file].commit();
            }
        }
        std::cout << "wrote " << written << " to ";
        Examples::writeOneLine(std::cout, folder.native());
        std::cout << '\n';
    } catch (const std::bad_alloc&) {
        // Written in pieces, which allocates nothing.
        std::cerr << "make_synthetic_clip: cannot write ";
        Examples::writeOneLine(std::cerr, written);
        std::cerr << " to ";
        Examples::writeOneLine(std::cerr, folder.native());
        std::cerr << ": not enough memory\n";
        return output.finish(1);
    } catch (const Result& failure) {
        std::cerr << "make_synthetic_clip: " << failure.getCodeName() << ": ";
        Examples::writeOneLine(std::cerr, failure.getMessage());
        std::cerr << '\n';
        return output.finish(1);
    } catch (const std::exception& failure) {
        std::cerr << "make_synthetic_clip: ";
        Examples::writeOneLine(std::cerr, failure.what());
        std::cerr << '\n';
        return output.finish(1);
    }
    return output.finish(0);
}

} // namespace

int main(int argc, char** argv)
{
    Examples::reportFileSizeLimit();
    Examples::StandardOutput output("make_synthetic_clip");
    try {
        return makeSyntheticClip(argc, argv, output);
    } catch (const std::bad_alloc&) {
        // Before the clip's description was made, or while a failure's line was.
        std::cerr << "make_synthetic_clip: not enough memory\n";
        return output.finish(1);
    }
}
