#include "ClipFolder.h"

#include "QuorImageSdk/Metadata/MetadataXml.h"

#include <fstream>
#include <iterator>
#include <string>

namespace Road {

namespace {

using QuorImageSdk::Result;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Result(QuorImageSdk::ResultCodeNotFound, ("Cannot read " + path.string()).c_str());
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> readXml(const std::filesystem::path& path)
{
    const std::string text = readFile(path);
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> element;
    const Result read = QuorImageSdk::Metadata::metaElementFromXml(text.c_str(), text.size(), element);
    if (!read.isSuccess()) {
        throw Result(read.getCode(), (path.string() + ": " + read.getMessage()).c_str());
    }
    return element;
}

} // namespace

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
    clip.frame->setPropertyAs("pitch", static_cast<uint32_t>(std::stoul(pitch)));
    clip.pixelMask = readXml(folder / "userPixelMask.xml");
    const std::string raw = readFile(folder / "frame.raw");
    clip.raw.assign(raw.begin(), raw.end());
    return clip;
}

} // namespace Road
