#pragma once

#include "QuorImageSdk/Transform/IReferencedSamplesIterator.h"

#include <cstdint>
#include <vector>

namespace QuorImageSdkTransforms::Common {

// Processing directions of a stream and the step directions of its precharge.
inline constexpr int32_t kStreamDirectionAny = 0;
inline constexpr int32_t kStreamForward = 1;
inline constexpr int32_t kStreamBackward = 2;

// The last display position of a stream of streamLength frames: streamLength - 1. Positions are
// signed 64-bit numbers, so a stream without an end (streamLength 0) or one whose length, read as
// unsigned, is beyond them (a negative streamLength) ends at INT64_MAX, the last position that can
// be written: no position after it is ever computed.
int64_t lastStreamPosition(int64_t streamLength);

// The display positions to push, as precharge, before processing starts at start: four
// positions stepping from start in step direction (kStreamForward steps up), reflected at the
// first position (0) and at the last (lastStreamPosition). The list is consumed from its end, so
// the position next to start is pushed last. A stream of one frame precharges with its only frame
// four times.
std::vector<int64_t> computePrechargePositions(int64_t start, int32_t stepDirection, int64_t streamLength);

// The precharge positions still to be pushed; next hands out the last one and removes it.
class PrechargeSamples final : public QuorImageSdk::Transform::IReferencedSamplesIterator {
public:
    PrechargeSamples() = default;
    explicit PrechargeSamples(std::vector<int64_t> positions);
    ~PrechargeSamples() = default;

    void destroy() override;
    bool next(int64_t& position) override;
    bool isEmpty() const override;

    const std::vector<int64_t>& positions() const noexcept { return m_positions; }

private:
    std::vector<int64_t> m_positions;
};

} // namespace QuorImageSdkTransforms::Common
