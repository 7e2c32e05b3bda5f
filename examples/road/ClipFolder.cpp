#include "ClipFolder.h"

#include "QuorImageSdk/Metadata/MetadataXml.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace Road {

namespace {

using QuorImageSdk::Result;

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> readXml(const std::filesystem::path& path)
{
    const std::vector<uint8_t> text = readFileBytes(path);
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> element;
    const Result read =
        QuorImageSdk::Metadata::metaElementFromXml(reinterpret_cast<const char*>(text.data()), text.size(), element);
    if (!read.isSuccess()) {
        throw Result(read.getCode(), (path.string() + ": " + read.getMessage()).c_str());
    }
    return element;
}

} // namespace

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Result(QuorImageSdk::ResultCodeNotFound,
                     ("Cannot read " + path.string() + ": " + std::strerror(errno)).c_str());
    }
    try {
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        throw Result(QuorImageSdk::ResultCodeUnknownError, (path.string() + " is too large to hold in memory").c_str());
    } catch (const std::ios_base::failure& failure) {
        // A folder opens as a file and fails at the first read.
        throw Result(QuorImageSdk::ResultCodeNotFound,
                     ("Cannot read " + path.string() + ": " + failure.code().message()).c_str());
    }
}

Clip readClip(const std::filesystem::path& folder)
{
    Clip clip;
    clip.descriptor = readXml(folder / "descriptor.xml");
    clip.frame = readXml(folder / "frame.xml");
    // The schema of the capture set leaves "pitch" (bytes per stored row) untyped, so it reads
    // back as text; the transforms read it as an unsigned 32-bit value.
    std::string pitch;
    if (!clip.frame->getPropertyAs("pitch", pitch) || pitch.empty() ||
        pitch.find_first_not_of("0123456789") != std::string::npos || pitch.size() > 9) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, "The frame metadata has no valid \"pitch\".");
    }
    const auto rowPitch = static_cast<uint32_t>(std::stoul(pitch));
    clip.frame->setPropertyAs("pitch", rowPitch);
    clip.pixelMask = readXml(folder / "userPixelMask.xml");
    const std::filesystem::path rawPath = folder / "frame.raw";
    clip.raw = readFileBytes(rawPath);
    // The transforms read the frame through the descriptor's rows and the pitch: a larger file is
    // another frame's, whose rows would come out as stripes.
    const uint64_t rows = clip.descriptor->getRequiredPropertyAs<uint32_t>("storedHeight");
    if (clip.raw.size() != rows * rowPitch) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (rawPath.string() + " holds " + std::to_string(clip.raw.size()) + " bytes, but the descriptor's " +
                      std::to_string(rows) + " rows of " + std::to_string(rowPitch) + " bytes need " +
                      std::to_string(rows * rowPitch))
                         .c_str());
    }
    return clip;
}

} // namespace Road
