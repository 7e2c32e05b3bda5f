// Writes a synthetic RAW clip (SyntheticClip.h) to a folder: the picture track descriptor
// ("descriptor.xml"), the capture set of its frame ("frame.xml"), the user-marked pixels
// ("userPixelMask.xml") and the frame's packed 12-bit "rggb" mosaic ("frame.raw", storedHeight
// rows of storedWidth x 3 / 2 bytes).
//
// make_synthetic_clip FOLDER [gen3|gen2] [DISPLAY_WIDTH DISPLAY_HEIGHT]
// make_synthetic_clip --help
//
// gen3 (the default) is a third-generation clip (Telu4, second-generation texture), gen2 one of
// a first-generation camera (Telu3, first-generation texture). The display size defaults to
// 160 x 96; the stored frame adds 48 columns and 40 rows around it, the display rectangle
// starting at (24, 20).

#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "SyntheticClip.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using SyntheticClip::ClipGeometry;

void writeFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeXml(const std::filesystem::path& path, const IMetaElement& element)
{
    const QuorImageSdk::Types::SdkString text = QuorImageSdk::Metadata::metaElementToXml(element, false);
    writeFile(path, text.c_str(), text.size());
}

// Prints the usage to standard output for --help (exit 0), else to standard error (exit 2).
int usage(bool asked = false)
{
    (asked ? std::cout : std::cerr)
        << "usage: make_synthetic_clip FOLDER [gen3|gen2] [DISPLAY_WIDTH DISPLAY_HEIGHT]\n"
           "  the display size is at least 64 x 32, its width a multiple of 8 and its height even\n";
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The program takes no option: --help asks for the usage, anything else that looks like an
    // option is refused rather than taken for a folder.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return usage(true);
        }
        if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        }
    }
    if (argc < 2 || argc > 5 || argc == 4) {
        return usage();
    }
    const std::string generation = argc > 2 ? argv[2] : "gen3";
    if (generation != "gen3" && generation != "gen2") {
        return usage();
    }
    ClipGeometry clip;
    if (argc == 5) {
        clip.displayWidth = std::atoi(argv[3]);
        clip.displayHeight = std::atoi(argv[4]);
        if (clip.displayWidth < 64 || clip.displayHeight < 32 || clip.displayWidth % 8 != 0 ||
            clip.displayHeight % 2 != 0 || clip.displayWidth > 16384 || clip.displayHeight > 16384) {
            return usage();
        }
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        const SharedPtr<IMetaElement> descriptor = SyntheticClip::makeDescriptor(clip, generation == "gen3");
        const SharedPtr<IMetaElement> frame = SyntheticClip::makeFrame(clip);
        const std::vector<uint8_t> mosaic =
            SyntheticClip::makeMosaic(clip, SyntheticClip::whiteBalanceGains(*descriptor, *frame));
        writeXml(folder / "descriptor.xml", *descriptor);
        writeXml(folder / "frame.xml", *frame);
        writeXml(folder / "userPixelMask.xml", *SyntheticClip::makePixelMask());
        writeFile(folder / "frame.raw", mosaic.data(), mosaic.size());
        std::cout << "wrote a " << generation << " clip of " << clip.storedWidth() << " x " << clip.storedHeight()
                  << " samples to " << folder.string() << '\n';
    } catch (const Result& failure) {
        std::cerr << "make_synthetic_clip: " << failure << '\n';
        return 1;
    } catch (const std::exception& failure) {
        std::cerr << "make_synthetic_clip: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
