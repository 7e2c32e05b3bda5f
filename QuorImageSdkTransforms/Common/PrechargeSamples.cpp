/*
 * Builds four precharge positions by walking from start and bouncing off both ends of the stream,
 * then hands them out through an iterator that pops from the back of the list.
 */
#include "QuorImageSdkTransforms/Common/PrechargeSamples.h"

#include <limits>
#include <utility>

namespace QuorImageSdkTransforms::Common {

namespace {

constexpr int kPrechargeCount = 4;

} // namespace

int64_t lastStreamPosition(int64_t streamLength)
{
    return streamLength > 0 ? streamLength - 1 : std::numeric_limits<int64_t>::max();
}

std::vector<int64_t> computePrechargePositions(int64_t start, int32_t stepDirection, int64_t streamLength)
{
    if (streamLength == 1) {
        // Stepping would leave a stream that has nowhere to turn.
        return std::vector<int64_t>(kPrechargeCount, 0);
    }
    const int64_t end = lastStreamPosition(streamLength);
    std::vector<int64_t> positions;
    positions.reserve(kPrechargeCount);
    int64_t x = start;
    int32_t step = stepDirection;
    for (int i = 0; i < kPrechargeCount; ++i) {
        // The ends are tested before the direction, so at 0 or at the end the walk turns whatever
        // step says. Example: start 9, length 10, forward gives 8, 7, 6, 5.
        if (x == 0) {
            x += 1;
            step = kStreamForward;
        } else if (x == end) {
            x -= 1;
            step = kStreamBackward;
        } else if (step == kStreamForward) {
            x += 1;
        } else {
            x -= 1;
        }
        positions.push_back(x);
    }
    return positions;
}

PrechargeSamples::PrechargeSamples(std::vector<int64_t> positions)
    : m_positions(std::move(positions))
{
}

void PrechargeSamples::destroy()
{
    delete this;
}

bool PrechargeSamples::next(int64_t& position)
{
    if (m_positions.empty()) {
        // After the fourth pop, next returns false and leaves position unchanged.
        return false;
    }
    position = m_positions.back();
    m_positions.pop_back();
    return true;
}

bool PrechargeSamples::isEmpty() const
{
    return m_positions.empty();
}

} // namespace QuorImageSdkTransforms::Common
