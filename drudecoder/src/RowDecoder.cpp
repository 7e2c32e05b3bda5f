#include "RowDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "GroupDecoder.h"

namespace dru {
namespace {

// One plane row's read position and decoder state. It holds no array of its own, so that the
// compiler can keep its fields in registers across the group loop.
template <bool kWideLanes>
class PlaneRowCursor {
public:
    PlaneRowCursor(const PlaneRowInput& input, uint16_t* samples, RecordWindow& window)
        : m_frame(input.frame)
        , m_frameSize(input.frameSize)
        , m_end(input.span.end)
        , m_samples(samples)
        , m_window(window.bytes)
        ,
        // Records starting at or below this offset have their whole window inside the frame. Rows
        // start at byte 53 or later, so a frame shorter than the window never takes the direct path.
        m_directLimit(input.frameSize >= kGroupWindow ? input.frameSize - kGroupWindow : 0)
        , m_decoder{kGroupShapes[input.bits]}
        , m_pos(input.span.start)
    {
    }

    void decodeGroup(uint64_t g)
    {
        const uint8_t* record;
        if (m_pos <= m_directLimit) [[likely]] {
            record = m_frame + m_pos;
        } else {
            // Near the frame end: read from a zero-padded copy so no byte past the frame is touched.
            std::memset(m_window, 0, kGroupWindow);
            if (m_pos < m_frameSize)
                std::memcpy(m_window, m_frame + m_pos, m_frameSize - m_pos);
            record = m_window;
        }
        m_pos += m_decoder.decode(record, m_samples + g * kGroupSamples);
    }

    bool damaged() const { return m_decoder.damaged || m_pos > m_frameSize || m_pos != m_end; }

private:
    const uint8_t* m_frame;
    uint64_t m_frameSize;
    uint64_t m_end;
    uint16_t* m_samples;
    uint8_t* m_window;
    uint64_t m_directLimit;
    GroupDecoder<kWideLanes> m_decoder;
    uint64_t m_pos;
};

} // namespace

template <bool kWideLanes>
bool decodePlaneRowPair(const PlaneRowInput& a, uint16_t* samplesA, const PlaneRowInput& b, uint16_t* samplesB)
{
    const uint64_t groups = groupCount(a.width);
    RecordWindow window;
    if (a.span.missing() || b.span.missing()) {
        // A missing row decodes to zeros and is not damaged.
        bool damaged = false;
        for (auto [input, samples] : {std::pair{&a, samplesA}, std::pair{&b, samplesB}}) {
            if (input->span.missing()) {
                std::fill_n(samples, groups * kGroupSamples, uint16_t{0});
                continue;
            }
            PlaneRowCursor<kWideLanes> cursor(*input, samples, window);
            for (uint64_t g = 0; g < groups; ++g)
                cursor.decodeGroup(g);
            damaged |= cursor.damaged();
        }
        return damaged;
    }
    // The two rows are independent: decoding their groups in turn overlaps their dependency chains.
    PlaneRowCursor<kWideLanes> cursorA(a, samplesA, window);
    PlaneRowCursor<kWideLanes> cursorB(b, samplesB, window);
    for (uint64_t g = 0; g < groups; ++g) {
        cursorA.decodeGroup(g);
        cursorB.decodeGroup(g);
    }
    return cursorA.damaged() || cursorB.damaged();
}

template bool decodePlaneRowPair<false>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
template bool decodePlaneRowPair<true>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);

} // namespace dru
