// Develops the first frame of a synthetic clip (a folder written by make_synthetic_clip) with the
// plug-in module's transforms and writes the picture as a 16-bit RGB PNG. Prints each stage's
// output format, size and time to standard error, which leaves standard output to the picture when
// it is written there. `develop_clip --help` (kHelp below) says what each option does.
//
// Loading a module runs its code: give only a plug-in folder you trust.

#include "ClipValueRefusal.h"
#include "DruFrameBound.h"
#include "FileSizeLimit.h"
#include "HelpOption.h"
#include "OneLine.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "StandardOutput.h"
#include "WholeNumber.h"
#include "holva_dru.h"
#include "road/ClipFolder.h"
#include "road/CudaSession.h"
#include "road/DevelopmentRoad.h"
#include "road/FolderLock.h"
#include "road/InputGuard.h"
#include "road/MarkedPixels.h"
#include "road/MemoryShortage.h"
#include "road/PngFile.h"
#include "road/RoadBuilder.h"
#include "road/RoadParameters.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;

struct Options {
    bool log = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string dru;
    std::string plugins = QIS_PLUGIN_FOLDER;
    std::string clip;
    std::string png;
};

// Writes the SDK's warnings and errors to the standard error stream, each kept one line (OneLine.h:
// the loader quotes the paths of the module files it tries), and keeps why the loader
// refused the CUDA platform's module in the plug-in folder `folder`: its line for the module file
// and, before it, the line of a module that refused the platform ("Cuda platform not supported",
// which the module logs without the SDK's prefix).
class ConsoleLogger final : public QuorImageSdk::ILogger {
public:
    explicit ConsoleLogger(const std::string& folder)
        : m_folder(folder)
    {
    }
    void destroy() override {}
    void log(int32_t level, const char* text, const char*, int32_t) override
    {
        if (level > 2) {
            return;
        }
        std::cerr << (level == 1 ? "error: " : "warning: ");
        Examples::writeOneLine(std::cerr, text);
        std::cerr << '\n';
        const std::string_view line(text);
        try {
            const std::string refused = "Couldn't load '" +
                                        (std::filesystem::path(m_folder) / QIS_CUDA_MODULE_FILE).string() +
                                        "' dynamic plugin: ";
            if (const size_t at = line.find(refused); at != std::string_view::npos) {
                const std::string reason(line.substr(at + refused.size()));
                m_reason = m_moduleLine.empty() ? reason : m_moduleLine + " (" + reason + ")";
            } else if (line.find("[QUOR Image SDK]") == std::string_view::npos) {
                m_moduleLine = line;
            }
        } catch (const std::bad_alloc&) {
            m_reason.clear(); // moduleRefusal() then gives the SDK's Result
        }
    }
    // Why the loader refused the module; empty when it did not say.
    const std::string& reason() const { return m_reason; }

private:
    const std::string& m_folder;
    std::string m_moduleLine;
    std::string m_reason;
};

// Why the CUDA platform's module could not be loaded from `folder`: the folder is not there or no
// folder, else what the loader said of the module file, else the SDK's Result.
std::string moduleRefusal(const std::string& folder, const ConsoleLogger& logger, const Result& loading)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return (error ? error : std::make_error_code(std::errc::not_a_directory)).message();
    }
    if (!logger.reason().empty()) {
        return logger.reason();
    }
    std::ostringstream result;
    result << loading;
    return result.str();
}

constexpr uint32_t kLargestSide = 16384;

// WxH, each side a whole number from 1 to kLargestSide.
bool parseSize(const std::string& text, uint32_t& width, uint32_t& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    const auto w = Examples::parseWholeNumber(std::string_view(text).substr(0, x), 1, kLargestSide);
    const auto h = Examples::parseWholeNumber(std::string_view(text).substr(x + 1), 1, kLargestSide);
    if (!w || !h) {
        return false;
    }
    width = *w;
    height = *h;
    return true;
}

constexpr const char* kUsage =
    "usage: develop_clip [--log] [--size WxH] [--dru FILE] [--plugins FOLDER] [--] CLIP_FOLDER OUT.png\n";

constexpr const char* kHelp =
    "\n"
    "Develops the first frame of CLIP_FOLDER (a clip that make_synthetic_clip wrote) with the plug-in module's\n"
    "transforms and writes it to OUT.png as a 16-bit RGB PNG, printing each stage's output format, size and\n"
    "time. An earlier OUT.png is replaced only once the new picture is completely written. The clip's\n"
    "picture (its display size) may be at most 16384 x 16384 samples, and its RAW frame at most as large as\n"
    "16384 x 16384 samples of 16 bits (536870912 bytes, its stored rows of its pitch); a larger frame is refused\n"
    "before it is read, a larger picture before it is developed.\n"
    "\n"
    "  --log             keep the log signal (identity 1D LUTs in LuMa3d); without it LuMa3d applies a viewing curve\n"
    "  --size WxH        the output size in pixels, each side from 1 to 16384, in any ratio to the picture's size;\n"
    "                    by default the clip's display size (with --dru, the DRU frame's size)\n"
    "  --dru FILE        develop the DRU frame in FILE instead of the clip's RAW frame: it is decoded on the CPU to\n"
    "                    16-bit samples and developed whole (its stored frame is the display), with the clip's\n"
    "                    camera metadata and without the dead-pixel stage (UserDeadPixel); the frame may be at\n"
    "                    most 16384 samples a side and, the decoder's ceiling, fewer than 268435456 in all\n"
    "                    (16384 x 16382 at the full width), and must be wider and taller than the overscan bands\n"
    "                    that ImageInput mirrors around it (with the build's module at least 12 x 12 samples, and\n"
    "                    not 14 wide, whose band after it grows to 16 columns); a FILE longer than the largest\n"
    "                    frame of the size its header gives is refused\n"
    "  --plugins FOLDER  the plug-in folder; by default the build's own, " QIS_PLUGIN_FOLDER "\n"
    "                    (loading a module runs its code: give only a folder you trust)\n"
    "  --help, -h        print this help and do nothing else, wherever it stands before a --\n"
    "  --                end the options: what follows is CLIP_FOLDER and OUT.png, even if it starts with '-'\n"
    "\n"
    "The stage lines and the line naming the written picture go to standard error, the picture alone to\n"
    "OUT.png (which may be /dev/stdout). A path or a size may not be empty, and an option that takes a value is\n"
    "given once.\n"
    "\n"
    "Exit status: 0 when the picture was written; 1 when the clip, the DRU frame or the module could not be used\n"
    "or the picture not written (the reason on standard error), and when standard output (this help) could not\n"
    "be written; 2 for a wrong command line.\n";

enum class Parsed { Run, Help, Wrong };

// A wrong command line leaves a line in `problem` saying what is wrong with it. --help (or -h)
// wins wherever it stands before a `--`, even as the value of an option (HelpOption.h).
Parsed parseOptions(int argc, char** argv, Options& options, std::string& problem)
{
    if (Examples::asksForHelp(argc, argv)) {
        return Parsed::Help;
    }
    std::vector<std::string> positional;
    std::vector<std::string> given;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded) {
            positional.push_back(arg);
            continue;
        }
        if (arg == Examples::kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (arg == "--log") {
            options.log = true;
            continue;
        }
        if (arg == "--size" || arg == "--dru" || arg == "--plugins") {
            if (i + 1 == argc || argv[i + 1] == Examples::kEndOfOptions) {
                problem = arg + " needs a value";
                return Parsed::Wrong;
            }
            // A second value would replace the first without a word.
            if (std::find(given.begin(), given.end(), arg) != given.end()) {
                problem = arg + " is given more than once";
                return Parsed::Wrong;
            }
            given.push_back(arg);
            const std::string value = argv[++i];
            if (arg == "--size") {
                if (!parseSize(value, options.width, options.height)) {
                    problem = "--size takes WxH, each a whole number from 1 to " + std::to_string(kLargestSide) +
                              ", not '" + value + "'";
                    return Parsed::Wrong;
                }
            } else if (value.empty()) {
                // An unset variable in a script, which must not pass for the option's absence.
                problem = arg + " takes a path, not an empty value";
                return Parsed::Wrong;
            } else {
                (arg == "--dru" ? options.dru : options.plugins) = value;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option '" + arg + "'";
            return Parsed::Wrong;
        } else {
            positional.push_back(arg);
        }
    }
    const char* const names[] = {"CLIP_FOLDER", "OUT.png"};
    if (positional.size() > 2) {
        problem = "one argument too many: '" + positional[2] + "'";
        return Parsed::Wrong;
    }
    for (size_t n = 0; n < 2; ++n) {
        if (n == positional.size()) {
            problem = std::string(names[n]) + " is missing";
            return Parsed::Wrong;
        }
        if (positional[n].empty()) {
            problem = std::string(names[n]) + " is an empty path";
            return Parsed::Wrong;
        }
    }
    options.clip = positional[0];
    options.png = positional[1];
    return Parsed::Run;
}

using DruContext = std::unique_ptr<holva_dru_decode_ctx, void (*)(holva_dru_decode_ctx*)>;

// The bytes of a DRU frame read first, which hold its header (the frame's geometry) with room to
// spare; a file no longer than that is read whole.
constexpr uint64_t kDruHeadBytes = 4096;

// The start of a refusal of a DRU frame of a known size, naming the file and the size.
std::string druFrame(const std::string& path, uint64_t width, uint64_t height)
{
    return path + " is a " + std::to_string(width) + " x " + std::to_string(height) + " frame, ";
}

// Refuses, naming the file and its size, a DRU frame with a side longer than the frames this host
// develops.
void refuseLongSide(const std::string& path, uint64_t width, uint64_t height)
{
    if (width > kLargestSide || height > kLargestSide) {
        throw std::runtime_error(druFrame(path, width, height) + "larger than the " + std::to_string(kLargestSide) +
                                 " samples a side of the frames this host develops");
    }
}

// Throws the decoder's failure `error` of the DRU frame `path`: a shortage of memory named as one,
// as the clip files' reading names its own, another in the decoder's words.
[[noreturn]] void refuseDru(const std::string& path, holva_dru_error error)
{
    if (error == HOLVA_DRU_ERROR_OUT_OF_MEMORY) {
        throw Road::shortageIn(path);
    }
    throw std::runtime_error(path + ": " + holva_dru_strerror(error));
}

// Parses a DRU frame for 16-bit output, or its first bytes alone (rows missing); throws, naming the
// file, when the decoder refuses it, and its size as well when the header gives it. Returns the
// decoder's code: HOLVA_DRU_OK, or HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM for rows that are missing or
// damaged.
holva_dru_error parseDru(const std::string& path, const std::vector<uint8_t>& encoded, DruContext& context)
{
    holva_dru_decode_ctx* parsed = nullptr;
    const holva_dru_error error =
        holva_dru_decode_ctx_new(&parsed, encoded.data(), encoded.size(), HOLVA_DRU_IMAGE_16BIT, 1);
    context = DruContext(parsed, holva_dru_decode_destroy);
    if (error == HOLVA_DRU_ERROR_BUFFER_TOO_SMALL) {
        // Only a file shorter than the header parses short: longer ones give their rows to the parse.
        throw std::runtime_error(path + " holds " + std::to_string(encoded.size()) + " bytes, fewer than the " +
                                 std::to_string(Examples::kDruHeaderBytes) + " bytes of a DRU frame's header");
    }
    const std::optional<Examples::DruImageSize> size = Examples::druImageSize(encoded.data(), encoded.size());
    if (error == HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED && size) {
        // The decoder gives no size for a frame it does not support, beyond its ceiling say.
        refuseLongSide(path, size->width, size->height);
        const uint64_t samples = size->width * size->height;
        throw std::runtime_error(druFrame(path, size->width, size->height) +
                                 (samples >= Examples::kDruDecoderCeilingSamples
                                      ? "of " + std::to_string(samples) +
                                            " samples, beyond the decoder's ceiling: it decodes fewer than " +
                                            std::to_string(Examples::kDruDecoderCeilingSamples)
                                      : std::string("which the decoder refuses: ") + holva_dru_strerror(error)));
    }
    if (error != HOLVA_DRU_OK && error != HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM) {
        refuseDru(path, error);
    }
    return error;
}

// The clip's descriptor for a DRU frame of width x height samples, fed as unpacked 16-bit samples:
// the whole stored frame is the display.
Road::MetaElementPtr druDescriptor(const QuorImageSdk::Metadata::IMetaElement& clipDescriptor, uint32_t width,
                                   uint32_t height)
{
    auto descriptor = clipDescriptor.clone(nullptr);
    for (const char* key : {"storedWidth", "sampledWidth", "displayWidth"}) {
        descriptor->setPropertyAs(key, width);
    }
    for (const char* key : {"storedHeight", "sampledHeight", "displayHeight"}) {
        descriptor->setPropertyAs(key, height);
    }
    for (const char* key : {"sampledXOffset", "sampledYOffset", "displayXOffset", "displayYOffset"}) {
        descriptor->setPropertyAs(key, uint32_t{0});
    }
    descriptor->setPropertyAs("bitPackingType", "Unpacked LSB 16bit");
    return descriptor;
}

// Refuses, naming the file and its size, a DRU frame that the road cannot develop: one with a side
// longer than the frames this host develops, or one that the road's first stage refuses (too few
// columns or rows for the overscan bands it mirrors around the picture, for instance). A shortage of
// memory while the stage checks it says nothing of the frame: it is named as the shortage it is.
void refuseUndevelopableDru(const std::string& path, const Road::MetaElementPtr& descriptor)
{
    const auto width = descriptor->getRequiredPropertyAs<uint32_t>("storedWidth");
    const auto height = descriptor->getRequiredPropertyAs<uint32_t>("storedHeight");
    refuseLongSide(path, width, height);
    try {
        Road::checkRawInput(descriptor);
    } catch (const Result& refusal) {
        if (Road::isMemoryShortage(refusal)) {
            throw Road::shortageIn(path);
        }
        throw std::runtime_error(druFrame(path, width, height) +
                                 "which the road cannot develop: " + refusal.getMessage());
    }
}

// Replaces the clip's RAW frame by a decoded DRU frame, fed as unpacked 16-bit samples. A frame the
// road cannot develop is refused from its header (refuseUndevelopableDru); the file is read no
// further than one byte past the largest frame of the geometry its header gives (every group in its
// longest form), so that a longer file, short or long, is refused without being read whole.
void useDruFrame(Road::Clip& clip, const std::string& path)
{
    Road::InputFile file(path);
    std::vector<uint8_t> encoded;
    file.readUpTo(encoded, kDruHeadBytes);
    DruContext context(nullptr, holva_dru_decode_destroy);
    holva_dru_error error = parseDru(path, encoded, context);
    uint32_t width = 0;
    uint32_t height = 0;
    if (holva_dru_decode_image_size(context.get(), &width, &height) != HOLVA_DRU_OK) {
        throw std::runtime_error(path + ": the DRU frame has no size");
    }
    const Road::MetaElementPtr descriptor = druDescriptor(*clip.descriptor, width, height);
    refuseUndevelopableDru(path, descriptor);
    const bool readWhole = encoded.size() <= kDruHeadBytes;
    const uint64_t largest = Examples::largestDruFrameBytes(width, height);
    if (!readWhole) {
        file.readUpTo(encoded, largest);
    }
    if (encoded.size() > largest) {
        throw std::runtime_error(path + " holds more than the " + std::to_string(largest) + " bytes of the largest " +
                                 std::to_string(width) + " x " + std::to_string(height) + " DRU frame");
    }
    if (!readWhole) {
        error = parseDru(path, encoded, context);
    }
    std::vector<uint8_t> image;
    if (error == HOLVA_DRU_OK) {
        image.resize(holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height));
        error = holva_dru_decode_do(context.get(), image.data(), image.size(), 0);
    }
    if (error != HOLVA_DRU_OK) {
        refuseDru(path, error);
    }
    clip.descriptor = descriptor;
    clip.frame = clip.frame->clone(nullptr);
    clip.frame->setPropertyAs("pitch", 2 * width);
    clip.raw = std::move(image);
}

// Writes the display rectangle of a 16-bit interleaved RGB picture as a PNG.
void writePng(Road::FileReplacement& file, const std::vector<uint8_t>& pixels, uint32_t pitch,
              const QuorImageSdk::Metadata::IMetaElement& descriptor)
{
    const auto x0 = static_cast<uint32_t>(descriptor.getRequiredPropertyAs<int32_t>("displayXOffset"));
    const auto y0 = static_cast<uint32_t>(descriptor.getRequiredPropertyAs<int32_t>("displayYOffset"));
    const auto width = descriptor.getRequiredPropertyAs<uint32_t>("displayWidth");
    const auto height = descriptor.getRequiredPropertyAs<uint32_t>("displayHeight");
    if (static_cast<uint64_t>(y0 + height) * pitch > pixels.size() || (x0 + width) * 6ull > pitch) {
        throw std::runtime_error("the picture is smaller than its display rectangle");
    }
    const uint8_t* first = pixels.data() + static_cast<size_t>(y0) * pitch + static_cast<size_t>(x0) * 6;
    Road::writePng16Rgb(file, first, pitch, width, height);
}

// Says on standard error when the clip's pixel mask marks pixels that its frame lacks, which
// UserDeadPixel leaves uncorrected without a word.
void warnOfMarkedOutside(const std::string& folder, const Road::Clip& clip)
{
    const Road::MarkedOutside outside = Road::markedOutsideFrame(*clip.pixelMask, *clip.descriptor);
    if (outside.count == 0) {
        return;
    }
    std::ostringstream line;
    line << "develop_clip: warning: " << outside.count << " of the " << outside.marked << " pixels that "
         << (std::filesystem::path(folder) / "userPixelMask.xml").string() << " marks lie outside the "
         << clip.descriptor->getRequiredPropertyAs<uint32_t>("storedWidth") << " x "
         << clip.descriptor->getRequiredPropertyAs<uint32_t>("storedHeight")
         << " frame and are left uncorrected; the first at (" << outside.firstX << ", " << outside.firstY << ")";
    Examples::writeOneLine(std::cerr, line.str());
    std::cerr << '\n';
}

// Refuses, naming the clip and its size, a clip whose picture (the display rectangle, which the road
// develops) has a side longer than this host develops (a side of 0 is outside the schema, which the
// clip's reading refuses). The stored frame around it is bounded by its bytes as it is read
// (kLargestFrameBytes), and only the picture and its overscan are developed.
void refuseClipSize(const std::string& folder, const QuorImageSdk::Metadata::IMetaElement& descriptor)
{
    // Read whole: a side read from XML is a signed 64-bit number, which reads as uint32_t only
    // up to 2147483647, and the schema lets it go to 4294967295.
    const auto width = descriptor.getRequiredPropertyAs<uint64_t>("displayWidth");
    const auto height = descriptor.getRequiredPropertyAs<uint64_t>("displayHeight");
    if (width > kLargestSide || height > kLargestSide) {
        throw std::runtime_error(folder + " is a clip of a " + std::to_string(width) + " x " + std::to_string(height) +
                                 " picture, larger than the " + std::to_string(kLargestSide) +
                                 " samples a side of the pictures this host develops");
    }
}

// Opens the clip's files under a shared lock on its folder, so that a make_synthetic_clip run that
// is naming a clip's new files is waited for rather than read half-way; the files are read once the
// lock is released, so that one fed by a pipe never holds it. A clip with such a file is checked
// again under the lock once read (also when the read failed, as a frame of another run's size does):
// its other files must be those opened.
Road::Clip readWholeClip(const std::string& folder)
{
    const auto waiting = [&] {
        std::cerr << "develop_clip: waiting for ";
        Examples::writeOneLine(std::cerr, folder);
        std::cerr << ", which another run holds locked\n";
    };
    std::optional<Road::OpenedClip> clip;
    {
        const Road::FolderLock opening(folder, Road::FolderLock::Kind::Shared, waiting);
        clip.emplace(folder);
    }
    const auto refuseReplaced = [&] {
        if (clip->isFed()) {
            const Road::FolderLock checking(folder, Road::FolderLock::Kind::Shared, waiting);
            clip->refuseReplaced();
        }
    };
    Road::Clip read;
    try {
        read = clip->read();
    } catch (...) {
        refuseReplaced();
        throw;
    }
    refuseReplaced();
    return read;
}

// Develops the clip's frame on the road and writes the picture to `pngFile`.
void developOnRoad(const Options& options, const Road::Clip& clip, Road::FileReplacement& pngFile)
{
    Road::CudaSession session;
    Road::DevelopmentRoad road(session, [&](int64_t position) {
        return Road::makeSample(position, clip.frame->clone(nullptr), session.upload(clip.raw));
    });
    Road::RawStageOptions raw;
    raw.deadPixels = options.dru.empty();
    Road::PictureStageOptions picture;
    picture.outputWidth = options.width;
    picture.outputHeight = options.height;
    if (!options.log) {
        picture.curve = Road::viewingCurve;
    }
    try {
        Road::addRawStages(road, clip, raw);
        Road::addPictureStages(road, picture);
    } catch (const Result& refusal) {
        // A stage refused what it was given: the clip's descriptor (or, for UserDeadPixel, the second
        // stage, its pixel mask), through the stages before it. A DRU frame's geometry is the file's,
        // which useDruFrame checked.
        if (!options.dru.empty()) {
            throw;
        }
        const bool mask = raw.deadPixels && road.stages().size() == 1;
        throw Examples::namedStageRefusal(refusal, options.clip, mask ? "userPixelMask.xml" : "descriptor.xml", clip);
    }

    std::vector<uint8_t> developed;
    uint32_t pitch = 0;
    road.develop(0, [&](const Road::TransformStage& stage, const Road::SamplePtr& output) {
        const auto& descriptor = *stage.output();
        // Built whole first: a failure while it is made leaves no line cut short before the error's.
        std::ostringstream line;
        // What an insertion meets is thrown, rather than the line kept cut short.
        line.exceptions(std::ios::badbit);
        line << std::left << std::setw(18) << stage.name() << std::setw(24)
             << descriptor.getRequiredPropertyAs<std::string>("pixelFormat")
             << descriptor.getRequiredPropertyAs<uint32_t>("storedWidth") << " x "
             << descriptor.getRequiredPropertyAs<uint32_t>("storedHeight") << "  " << std::fixed << std::setprecision(1)
             << stage.milliseconds() << " ms\n";
        std::cerr << line.str();
        if (&stage == road.stages().back().get()) {
            pitch = output->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
            developed = session.download(*output);
        }
    });
    writePng(pngFile, developed, pitch, *road.output());
}

void develop(const Options& options)
{
    std::vector<std::filesystem::path> inputs = Road::clipFiles(options.clip);
    if (!options.dru.empty()) {
        inputs.emplace_back(options.dru);
    }
    // The run reads the module it loaded, too: from the plug-in folder the SDK loads the module file
    // of each platform it is asked for (lib<name>.<SDK version>.so), and this program asks for the
    // CUDA platform alone, whose module is the build's gputransforms (QIS_CUDA_MODULE_FILE).
    inputs.push_back(std::filesystem::path(options.plugins) / QIS_CUDA_MODULE_FILE);
    Road::refuseOutputOverInput(options.png, inputs);
    // Created first: an output folder that is missing or cannot be written is found before the work.
    Road::FileReplacement pngFile(options.png);
    Road::Clip clip = readWholeClip(options.clip);
    refuseClipSize(options.clip, *clip.descriptor);
    if (!options.dru.empty()) {
        useDruFrame(clip, options.dru);
    } else {
        warnOfMarkedOutside(options.clip, clip);
    }
    try {
        developOnRoad(options, clip, pngFile);
    } catch (const Result& refusal) {
        if (Examples::namesClipFile(refusal.getMessage(), options.clip)) {
            throw; // named already, as a stage's refusal of the clip
        }
        // The module names some of the clip's values by what it made of them.
        throw Examples::namedClipValue(refusal, options.clip, clip);
    }
    std::cerr << "wrote ";
    Examples::writeOneLine(std::cerr, options.png);
    std::cerr << '\n';
}

// Writes the line of a run's failure on standard error, as one line (OneLine.h).
void printFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Result& thrown) {
        std::cerr << "develop_clip: " << thrown.getCodeName() << ": ";
        Examples::writeOneLine(std::cerr, thrown.getMessage());
        std::cerr << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "develop_clip: not enough memory\n";
    } catch (const std::exception& thrown) {
        std::cerr << "develop_clip: ";
        Examples::writeOneLine(std::cerr, thrown.what());
        std::cerr << '\n';
    }
}

// Develops the clip as the options say; the exit status. A failure's line comes last, after the
// warnings of the SDK's shut-down.
int developClip(const Options& options)
{
    ConsoleLogger logger(options.plugins);
    std::string refusal;
    std::exception_ptr failure;
    try {
        // Only the CUDA platform's module: the road runs on CUDA, and without it there is nothing
        // to develop with.
        const QuorImageSdk::Types::UUID platforms[] = {QuorImageSdk::Platform::cudaPlatformId()};
        const Result loading =
            QuorImageSdk::initialize(platforms, 1, SharedPtr<QuorImageSdk::ILogger>(&logger), options.plugins.c_str());
        if (Road::isMemoryShortage(loading)) {
            throw loading;
        }
        if (loading.isSuccess()) {
            develop(options);
        } else {
            refusal = "cannot load the CUDA module from the plug-in folder " + options.plugins + ": " +
                      moduleRefusal(options.plugins, logger, loading);
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    } catch (const Result&) {
        failure = std::current_exception();
    }
    QuorImageSdk::uninitialize();
    if (failure) {
        printFailure(failure);
        return 1;
    }
    if (refusal.empty()) {
        return 0;
    }
    std::cerr << "develop_clip: ";
    Examples::writeOneLine(std::cerr, refusal);
    std::cerr << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The picture written to /dev/stdout goes through its own file (FileReplacement), not std::cout.
    Examples::reportFileSizeLimit();
    Examples::StandardOutput output("develop_clip");
    try {
        Options options;
        std::string problem;
        switch (parseOptions(argc, argv, options, problem)) {
        case Parsed::Help:
            std::cout << kUsage << kHelp;
            return output.finish(0);
        case Parsed::Wrong:
            std::cerr << "develop_clip: ";
            Examples::writeOneLine(std::cerr, problem);
            std::cerr << '\n' << kUsage;
            return output.finish(2);
        case Parsed::Run:
            break;
        }
        return output.finish(developClip(options));
    } catch (const std::bad_alloc&) {
        std::cerr << "develop_clip: not enough memory\n";
        return output.finish(1);
    }
}
