// Writes the seed corpus of the transform fuzz target: every stage template unchanged (one push,
// and two pushes with the stream length of the template), then the reproducers of the faults the
// target has found: creation failures that escaped the interface, frame pitches that the block
// or the kernels cannot take, a 3D-LUT length that wrapped, descriptor geometry that overflowed
// 32 bits, and display windows outside the picture that reached the kernels.
#include "SeedCorpus.h"
#include "TransformFuzzInput.h"
#include "TransformTemplates.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace TransformFuzz;

uint8_t indexOf(const char* name)
{
    const size_t index = templateIndex(name);
    if (index >= kTemplateNames.size()) {
        std::cerr << "no template " << name << "\n";
        std::exit(1);
    }
    return static_cast<uint8_t>(index);
}

InputWriter input(const char* name, uint8_t flags = 0)
{
    return InputWriter(indexOf(name), flags);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = TestSupport::corpusFolder(argc, argv);
    std::vector<std::string> texts;
    for (const char* name : kTemplateNames) {
        texts.push_back(input(name).text());
        texts.push_back(input(name, 1).text());
    }

    // Creation failures thrown below the abstraction: a RAW row whose size does not fit in
    // 32 bits, an uncompressed row whose pitch does not, an output width the scaler cannot
    // size, and an inverse log LUT that needs a QUORCORE dataset the clip lacks.
    texts.push_back(input("gen3/ImageInput").setUInt32(TargetDescriptor, 0, "storedWidth", 1u << 31).text());
    texts.push_back(input("gen3/BufferScaler").setUInt32(TargetDescriptor, 0, "storedWidth", 1u << 31).text());
    texts.push_back(input("gen3/Debayer").setUInt32(TargetDescriptor, 0, "storedWidth", 1u << 31).text());
    texts.push_back(input("gen3/AfaScaler").setInt32(TargetParameters, 0, "outputDisplayWidth", 2147483647).text());
    texts.push_back(input("gen3/LuMaTaLu").setText(TargetParameters, 0, "inputLut", "inverse_dli_log").text());

    // Frame pitches: a byte or a half sample off the sample size, rows wider than the block
    // holds, and a pitch that turns negative in 32 bits.
    texts.push_back(input("gen3/Debayer").offset(TargetFrame, 0, "pitch", 1).text());
    for (const char* name : {"gen3/AfaScaler", "gen3/BufferConversion", "gen3/LuMa3d", "gen3/BufferScaler",
                             "gen3/LuMaTaLu", "gen3/PrepDebayer", "gen3/UserDeadPixel", "gen3/Denoise"}) {
        texts.push_back(input(name).offset(TargetFrame, 0, "pitch", 2).text());
        texts.push_back(input(name).offset(TargetFrame, 0, "pitch", 64).text());
        texts.push_back(input(name).setUInt64(TargetFrame, 0, "pitch", 4294967040u).text());
    }
    texts.push_back(input("gen3/Debayer").offset(TargetFrame, 0, "pitch", 64).text());
    texts.push_back(input("gen3/Debayer").offset(TargetFrame, 0, "pitch", 64).blockSize(64 * 200).text());

    // Found by the target: a picture without columns whose rows, at the frame's pitch, do not fit
    // the block, handed on in place.
    texts.push_back(input("mono/UserDeadPixel", 1)
                        .setUInt32(TargetDescriptor, 0, "storedWidth", 0)
                        .setUInt32(TargetDescriptor, 0, "storedHeight", 13824)
                        .text());

    // A cube of 2^22 points without values: its length wrapped to 0 in 64 bits.
    texts.push_back(input("gen3/LuMa3d")
                        .inElement("lut3d")
                        .setUInt32(TargetParameters, 0, "meshPoints", 4194304)
                        .inElement("lut3d")
                        .setEmptyUInt16Array(TargetParameters, 0, "data")
                        .text());

    // Descriptor values that overflowed 32-bit output geometry: a sampled height far below 0, and
    // the proxy's quarter of a display width at the top of the range.
    texts.push_back(input("gen3/Debayer").setInt32(TargetDescriptor, 0, "sampledHeight", -2147483647).text());
    texts.push_back(input("gen3/Debayer")
                        .setText(TargetParameters, 0, "debayerMethod", "proxy4x4")
                        .setInt32(TargetDescriptor, 0, "storedWidth", 2147483646)
                        .setInt32(TargetDescriptor, 0, "displayWidth", 2147483646)
                        .text());

    // Display offsets far beyond the stored picture, which reached the scale kernel's positions:
    // at 2^30 (with a ratio of 16/9) they lost the precision the shared span was sized by, at the
    // top of the int range the last tap's column overflowed.
    texts.push_back(input("gen3/AfaScaler")
                        .setInt32(TargetDescriptor, 0, "displayXOffset", 1073741824)
                        .setInt32(TargetParameters, 0, "outputDisplayWidth", 36)
                        .text());
    texts.push_back(input("gen3/AfaScaler").setInt32(TargetDescriptor, 0, "displayXOffset", 2147483647).text());
    // A crop offset whose difference from the display offset, the renoise origin, left 32 bits.
    texts.push_back(input("gen3/AfaScaler").setInt32(TargetDescriptor, 0, "cropOffsetX", -2147483647).text());

    std::vector<std::string_view> views(texts.begin(), texts.end());
    return TestSupport::writeSeeds(folder, views);
}
