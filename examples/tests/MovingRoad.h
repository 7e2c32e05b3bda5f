// The development road over frames made from a clip's one frame: a band of stored rows that moves
// from frame to frame, and, when asked, noise that differs from frame to frame (what Denoise
// smooths over time), so that each frame's picture depends on the frames before it.
#pragma once

#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/TransformStage.h"
#include "RawPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace RoadTest {

// Frames after the first move a band of stored rows right by 32 samples (four packed groups, so
// the mosaic keeps its phase) per frame, the move taken modulo the row's groups: the chart's texture
// moves there and stays still elsewhere.
inline constexpr int kMovingBandTop = 50;
inline constexpr int kMovingBandBottom = 70;

inline std::vector<uint8_t> movedRaw(const Road::Clip& clip, int64_t position)
{
    std::vector<uint8_t> raw = clip.raw;
    const uint32_t rowBytes = clip.frame->getRequiredPropertyAs<uint32_t>("pitch");
    const size_t groups = rowBytes / 12;
    const size_t shift = static_cast<size_t>(position) * 4 % groups * 12;
    for (int y = kMovingBandTop; y < kMovingBandBottom; ++y) {
        uint8_t* row = raw.data() + static_cast<size_t>(y) * rowBytes;
        std::memmove(row + shift, row, rowBytes - shift);
    }
    return raw;
}

// movedRaw with noise of up to 3 codes, another at each position, on six of each packed group's
// eight 12-bit samples (those that lie within one of its three little-endian words).
inline std::vector<uint8_t> noisyRaw(const Road::Clip& clip, int64_t position)
{
    std::vector<uint8_t> raw = movedRaw(clip, position);
    // The word and the lowest bit of samples 0, 1, 2, 5, 6 and 7 of a group.
    constexpr std::pair<int, int> kFields[] = {{0, 8}, {0, 20}, {1, 16}, {1, 4}, {2, 0}, {2, 12}};
    uint32_t state = 12345u + static_cast<uint32_t>(position) * 7919u;
    for (size_t group = 0; group + 12 <= raw.size(); group += 12) {
        uint32_t w[3];
        std::memcpy(w, raw.data() + group, sizeof w);
        for (const auto& [word, shift] : kFields) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>((state >> 16) % 7) - 3;
            const int sample = std::clamp(static_cast<int>((w[word] >> shift) & 0xFFF) + noise, 0, 4095);
            w[word] = (w[word] & ~(0xFFFu << shift)) | (static_cast<uint32_t>(sample) << shift);
        }
        std::memcpy(raw.data() + group, w, sizeof w);
    }
    return raw;
}

// The road over `frames` frames of a clip (a Denoise stream of that length), on a session of its own:
// the RAW stages, and the picture stages when given their options.
struct MovingRoad {
    MovingRoad(const Road::Clip& clip, uint64_t frames, bool noisy,
               const std::optional<Road::PictureStageOptions>& picture)
        : frame(clip.frame)
        , road(session, [this, &clip, noisy](int64_t position) {
            if (sourced) {
                sourced(position);
            }
            return Road::makeSample(position, frame->clone(nullptr),
                                    session.upload(noisy ? noisyRaw(clip, position) : movedRaw(clip, position)));
        })
    {
        Road::RawStageOptions raw;
        raw.frames = frames;
        Road::addRawStages(road, clip, raw);
        if (picture) {
            Road::addPictureStages(road, *picture);
            pixelBytes = 6;
        }
    }

    // The rows of 16-bit RGB pixels (of 16-bit samples without the picture stages) of the last
    // stage's picture of a position, without what pads each row; throws what the road throws.
    std::vector<uint8_t> picture(int64_t position, const Road::DevelopmentRoad::StageObserver& observer = {})
    {
        const Road::SamplePtr last = road.develop(position, observer).back();
        const size_t pitch = last->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
        const size_t rowBytes = pixelBytes * size_t{road.output()->getRequiredPropertyAs<uint32_t>("storedWidth")};
        const size_t height = road.output()->getRequiredPropertyAs<uint32_t>("storedHeight");
        return pictureRows(session.download(*last), pitch, rowBytes, height);
    }

    Road::CudaSession session;
    size_t pixelBytes = 2;
    // Called with each position whose sample the road's source makes (a frame the RAW stages take),
    // before it makes it: a test counts them, or throws to refuse one.
    std::function<void(int64_t position)> sourced;
    // The frame metadata the source hands out with each frame: the clip's, unless a test gives
    // another (a source whose answers change).
    Road::MetaElementPtr frame;
    Road::DevelopmentRoad road;
};

} // namespace RoadTest
