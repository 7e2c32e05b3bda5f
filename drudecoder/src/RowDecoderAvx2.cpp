#include "RowDecoderAvx2.h"

#if DRU_HAS_AVX2_PATH

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstring>

#include "GroupDecoder.h"

// Only the functions marked so use AVX2; the rest of the library stays baseline x86-64. Functions
// without the mark that are inlined into marked ones are compiled with AVX2 there.
#define DRU_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace dru {
namespace {

// Lists up to this width are unpacked in vector lanes; wider ones (17 bits, only in 16-bit planes)
// go to the portable group decoder.
constexpr unsigned kMaxVectorWidth = 16;

// Unpacks a list of eight w-bit values into 32-bit lanes: lane k gathers the big-endian 32-bit word
// at byte floor(k * w / 8) of the list (lanes 4 to 7 from a second 16-byte load at byte w / 2, as
// shuffles stay inside 128-bit halves), shifts the value down to bit 0 and masks it. A shift of 32
// (width 0) gives 0.
struct alignas(32) UnpackControl {
    uint8_t shuffle[32];
    uint32_t shift[8];
    uint32_t mask[8];
};

constexpr auto kUnpackControls = [] {
    std::array<UnpackControl, kMaxVectorWidth + 1> table{};
    for (unsigned w = 0; w <= kMaxVectorWidth; ++w) {
        UnpackControl& control = table[w];
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned bit = k * w;
            const unsigned byte = bit / 8 - (k < 4 ? 0 : w / 2);
            for (unsigned i = 0; i < 4; ++i)
                control.shuffle[4 * k + i] = static_cast<uint8_t>(byte + 3 - i);
            control.shift[k] = 32 - bit % 8 - w;
            control.mask[k] = (uint32_t{1} << w) - 1;
        }
    }
    return table;
}();

struct alignas(32) LaneWords {
    int32_t lanes[8];
};

// Where each of the eight samples of a mask byte takes its value from, for a vpermd over the
// 32-bit lanes (list 1 value | list 2 value << 16): the lane in bits 0 to 2 and 16 when list 2 is
// taken, which is also the shift that brings that half down. A sample taking list 1 takes the
// value after those taken before it, likewise for list 2. The high byte starts both lists at their
// first value; in a mask of eight set bits the low byte, with p set bits, starts list 1 after the
// 8 - p values the high byte took and list 2 after p.
constexpr std::array<LaneWords, 256> maskSources(bool lowByte)
{
    std::array<LaneWords, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const int32_t setBits = std::popcount(byte);
        int32_t set = lowByte ? 8 - setBits : 0;
        int32_t clear = lowByte ? setBits : 0;
        for (unsigned j = 0; j < 8; ++j)
            table[byte].lanes[j] = (byte >> (7 - j)) & 1 ? set++ & 7 : 16 + (clear++ & 7);
    }
    return table;
}

constexpr auto kHighByteSources = maskSources(false);
constexpr auto kLowByteSources = maskSources(true);

// What the vector path needs of a group's shape, and whether it may take the group at all: a coded
// (not raw) record of an ordinary mode with lists of at most 16 bits.
struct VectorShape {
    uint8_t list1;     // offsets from the record start of the two 16-byte loads of list 1
    uint8_t list1High; //   (the second at byte w1 / 2 of the list) and of list 2
    uint8_t list2;
    uint8_t list2High;
    uint16_t control1; // byte offsets of the lists' UnpackControl in kUnpackControls
    uint16_t control2;
    uint16_t maskKeep; // the mask is (the two bytes after the mode & maskKeep) | maskDefault
    uint16_t maskDefault;
    uint16_t size;
    bool vector;
};

constexpr auto kVectorShapes = [] {
    std::array<std::array<VectorShape, 256>, 17> tables{};
    for (unsigned bits = 0; bits <= 16; ++bits)
        for (unsigned mode = 0; mode < 256; ++mode) {
            const GroupShape& shape = kGroupShapes[bits][mode];
            const bool vector = (shape.flags & ~kMasked) == 0 && shape.w1 <= kMaxVectorWidth;
            const unsigned w1 = vector ? shape.w1 : 0;
            const unsigned w2 = vector ? shape.w2 : 0;
            const bool masked = (shape.flags & kMasked) != 0;
            const unsigned list2 = shape.listOffset + w1;
            tables[bits][mode] = {shape.listOffset,
                                  static_cast<uint8_t>(shape.listOffset + w1 / 2),
                                  static_cast<uint8_t>(list2),
                                  static_cast<uint8_t>(list2 + w2 / 2),
                                  static_cast<uint16_t>(w1 * sizeof(UnpackControl)),
                                  static_cast<uint16_t>(w2 * sizeof(UnpackControl)),
                                  static_cast<uint16_t>(masked ? 0xFFFF : 0),
                                  static_cast<uint16_t>(masked ? 0 : kDefaultMask),
                                  shape.size,
                                  vector};
        }
    return tables;
}();

// One plane row's read position; near the frame end records are read from a zero-padded copy, as
// the portable decoder does.
class RecordCursor {
public:
    RecordCursor(const PlaneRowInput& input, RecordWindow& window)
        : m_frame(input.frame)
        , m_frameSize(input.frameSize)
        , m_end(input.span.end)
        , m_window(window.bytes)
        , m_directLimit(input.frameSize >= kGroupWindow ? input.frameSize - kGroupWindow : 0)
        , m_pos(input.span.start)
    {
    }

    const uint8_t* record()
    {
        if (m_pos <= m_directLimit) [[likely]]
            return m_frame + m_pos;
        std::memset(m_window, 0, kGroupWindow);
        if (m_pos < m_frameSize)
            std::memcpy(m_window, m_frame + m_pos, m_frameSize - m_pos);
        return m_window;
    }

    void advance(uint64_t bytes) { m_pos += bytes; }
    bool damaged() const { return m_pos > m_frameSize || m_pos != m_end; }

private:
    const uint8_t* m_frame;
    uint64_t m_frameSize;
    uint64_t m_end;
    uint8_t* m_window;
    uint64_t m_directLimit;
    uint64_t m_pos;
};

struct GroupPlan {
    const uint8_t* record; // kGroupWindow readable bytes
    const VectorShape* shape;
    uint16_t mask;
    bool vector; // the vector path decodes it: a vector shape and a mask of exactly eight bits
};

DRU_AVX2 inline GroupPlan planGroup(const uint8_t* record, const VectorShape* shapes)
{
    const VectorShape* shape = shapes + record[0];
    const uint16_t mask = static_cast<uint16_t>((loadBe16(record + 1) & shape->maskKeep) | shape->maskDefault);
    const bool eightBits = std::popcount(mask) == 8;
    return {record, shape, mask, static_cast<bool>(shape->vector & eightBits)};
}

DRU_AVX2 inline __m256i loadLanes(const void* p)
{
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

DRU_AVX2 inline __m256i unpackValues(const uint8_t* low, const uint8_t* high, uint16_t controlOffset)
{
    const auto& control = *reinterpret_cast<const UnpackControl*>(
        reinterpret_cast<const uint8_t*>(kUnpackControls.data()) + controlOffset);
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    const __m256i words = _mm256_shuffle_epi8(bytes, loadLanes(control.shuffle));
    return _mm256_and_si256(_mm256_srlv_epi32(words, loadLanes(control.shift)), loadLanes(control.mask));
}

// The two lists of a group as eight 32-bit lanes, one value of each list per lane: list 1 in the
// low half (`kList1Low`) or in the high half.
template <bool kList1Low>
DRU_AVX2 inline __m256i unpackLists(const GroupPlan& group)
{
    const uint8_t* r = group.record;
    const VectorShape& shape = *group.shape;
    const __m256i list1 = unpackValues(r + shape.list1, r + shape.list1High, shape.control1);
    const __m256i list2 = unpackValues(r + shape.list2, r + shape.list2High, shape.control2);
    return kList1Low ? _mm256_or_si256(list1, _mm256_slli_epi32(list2, 16))
                     : _mm256_or_si256(list2, _mm256_slli_epi32(list1, 16));
}

// One coded value per sample of both planes: A's from `listsA` (list 1 | list 2 << 16) into the
// low half of each lane, B's from `listsB` (list 2 | list 1 << 16) into the high half.
DRU_AVX2 inline __m256i pickValues(__m256i listsA, __m256i listsB, const LaneWords& sourcesA, const LaneWords& sourcesB)
{
    const __m256i halfShift = _mm256_set1_epi32(16);
    const __m256i fromA = loadLanes(sourcesA.lanes);
    const __m256i fromB = loadLanes(sourcesB.lanes);
    // A: shift right by 16 when list 2 is taken. B: shift left by 16 when list 2 is taken.
    const __m256i valueA =
        _mm256_srlv_epi32(_mm256_permutevar8x32_epi32(listsA, fromA), _mm256_and_si256(fromA, halfShift));
    const __m256i valueB =
        _mm256_sllv_epi32(_mm256_permutevar8x32_epi32(listsB, fromB), _mm256_and_si256(fromB, halfShift));
    return _mm256_blend_epi16(valueA, valueB, 0xAA);
}

// The coded values of samples 0 to 7 (`low`) and 8 to 15 (`high`) of both planes, A in the low
// and B in the high half of each 32-bit lane, in sample order.
DRU_AVX2 inline void sampleValues(const GroupPlan& a, const GroupPlan& b, __m256i& low, __m256i& high)
{
    const __m256i listsA = unpackLists<true>(a);
    const __m256i listsB = unpackLists<false>(b);
    low = pickValues(listsA, listsB, kHighByteSources[a.mask >> 8], kHighByteSources[b.mask >> 8]);
    high = pickValues(listsA, listsB, kLowByteSources[a.mask & 0xFF], kLowByteSources[b.mask & 0xFF]);
}

// Zigzag values of at most 16 bits in 16-bit lanes to differences: (z >> 1) ^ -(z & 1).
DRU_AVX2 inline __m256i zigzag16(__m256i z)
{
    return _mm256_xor_si256(_mm256_srli_epi16(z, 1), _mm256_srai_epi16(_mm256_slli_epi16(z, 15), 15));
}

// Running sums, modulo 2^16, of the eight 32-bit lanes of pairs taken as two 16-bit halves.
DRU_AVX2 inline __m256i runningSums(__m256i x)
{
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
    const __m256i lowHalfTotal = _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(3));
    return _mm256_add_epi16(x, _mm256_blend_epi32(_mm256_setzero_si256(), lowHalfTotal, 0xF0));
}

DRU_AVX2 inline __m256i broadcastLastLane(__m256i x)
{
    return _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
}

// Writes an image row of 16-bit words: pair i as two words, each ANDed with the type's mask, and
// nothing past the row's 4 * width bytes.
struct WordRowSink {
    uint8_t* dst;
    uint64_t width;
    __m256i wordMask;

    DRU_AVX2 void put(uint64_t g, __m256i low, __m256i high) const
    {
        low = _mm256_and_si256(low, wordMask);
        high = _mm256_and_si256(high, wordMask);
        uint8_t* at = dst + 4 * kGroupSamples * g;
        const uint64_t pairs = width - kGroupSamples * g;
        if (pairs >= kGroupSamples) [[likely]] {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32), high);
            return;
        }
        alignas(32) uint8_t last[4 * kGroupSamples];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(last + 32), high);
        std::memcpy(at, last, 4 * pairs);
    }
};

// Writes the samples of each plane to its own array of groupCount(width) * 16 samples.
struct PlaneSink {
    uint16_t* samplesA;
    uint16_t* samplesB;

    DRU_AVX2 void put(uint64_t g, __m256i low, __m256i high) const
    {
        const __m256i lowHalves = _mm256_set1_epi32(0xFFFF);
        const __m256i a = _mm256_packus_epi32(_mm256_and_si256(low, lowHalves), _mm256_and_si256(high, lowHalves));
        const __m256i b = _mm256_packus_epi32(_mm256_srli_epi32(low, 16), _mm256_srli_epi32(high, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samplesA + kGroupSamples * g),
                            _mm256_permute4x64_epi64(a, 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samplesB + kGroupSamples * g),
                            _mm256_permute4x64_epi64(b, 0xD8));
    }
};

// Decodes the two rows group by group and hands each group's 16 sample pairs to the sink as two
// vectors of eight (A, B) pairs, A in the low half of each 32-bit lane. Groups the vector path does
// not take are decoded, both of them, by the portable group decoder.
template <bool kWideLanes, class Sink>
DRU_AVX2 bool decodePair(const PlaneRowInput& a, const PlaneRowInput& b, const Sink& sink)
{
    RecordWindow windowA;
    RecordWindow windowB;
    RecordCursor cursorA(a, windowA);
    RecordCursor cursorB(b, windowB);
    const VectorShape* shapesA = kVectorShapes[a.bits].data();
    const VectorShape* shapesB = kVectorShapes[b.bits].data();
    const uint64_t groups = groupCount(a.width);
    __m256i predictors = _mm256_setzero_si256(); // (A, B) predictors in every lane
    bool damaged = false;
    for (uint64_t g = 0; g < groups; ++g) {
        const GroupPlan groupA = planGroup(cursorA.record(), shapesA);
        const GroupPlan groupB = planGroup(cursorB.record(), shapesB);
        __m256i low;
        __m256i high;
        if (groupA.vector && groupB.vector) [[likely]] {
            __m256i lowValues;
            __m256i highValues;
            sampleValues(groupA, groupB, lowValues, highValues);
            const __m256i lowSums = runningSums(zigzag16(lowValues));
            const __m256i highSums = runningSums(zigzag16(highValues));
            low = _mm256_add_epi16(predictors, lowSums);
            const __m256i middle = _mm256_add_epi16(predictors, broadcastLastLane(lowSums));
            high = _mm256_add_epi16(middle, highSums);
            predictors = _mm256_add_epi16(middle, broadcastLastLane(highSums));
            cursorA.advance(groupA.shape->size);
            cursorB.advance(groupB.shape->size);
        } else {
            const uint32_t both = static_cast<uint32_t>(_mm256_cvtsi256_si32(predictors));
            GroupDecoder<kWideLanes> decoderA{kGroupShapes[a.bits], static_cast<uint16_t>(both)};
            GroupDecoder<kWideLanes> decoderB{kGroupShapes[b.bits], static_cast<uint16_t>(both >> 16)};
            uint16_t samplesA[kGroupSamples];
            uint16_t samplesB[kGroupSamples];
            cursorA.advance(decoderA.decode(groupA.record, samplesA));
            cursorB.advance(decoderB.decode(groupB.record, samplesB));
            damaged |= decoderA.damaged || decoderB.damaged;
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samplesA));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samplesA + 8));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samplesB));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samplesB + 8));
            low = _mm256_set_m128i(_mm_unpackhi_epi16(a0, b0), _mm_unpacklo_epi16(a0, b0));
            high = _mm256_set_m128i(_mm_unpackhi_epi16(a1, b1), _mm_unpacklo_epi16(a1, b1));
            predictors = _mm256_set1_epi32(static_cast<int32_t>(samplesA[15] | uint32_t{samplesB[15]} << 16));
        }
        sink.put(g, low, high);
    }
    return damaged || cursorA.damaged() || cursorB.damaged();
}

template <bool kWideLanes>
DRU_AVX2 bool decodeToPlanes(const PlaneRowInput& a, uint16_t* samplesA, const PlaneRowInput& b, uint16_t* samplesB)
{
    return decodePair<kWideLanes>(a, b, PlaneSink{samplesA, samplesB});
}

template <bool kWideLanes>
DRU_AVX2 bool decodeToWords(const PlaneRowInput& first, const PlaneRowInput& second, uint16_t wordMask, uint8_t* dst)
{
    return decodePair<kWideLanes>(first, second,
                                  WordRowSink{dst, first.width, _mm256_set1_epi16(static_cast<int16_t>(wordMask))});
}

} // namespace

bool cpuRunsAvx2Decoder()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

template <bool kWideLanes>
bool decodePlaneRowPairAvx2(const PlaneRowInput& a, uint16_t* samplesA, const PlaneRowInput& b, uint16_t* samplesB)
{
    return decodeToPlanes<kWideLanes>(a, samplesA, b, samplesB);
}

template <bool kWideLanes>
bool decodeRowTo16BitAvx2(const PlaneRowInput& first, const PlaneRowInput& second, uint16_t wordMask, uint8_t* dst)
{
    return decodeToWords<kWideLanes>(first, second, wordMask, dst);
}

template bool decodePlaneRowPairAvx2<false>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
template bool decodePlaneRowPairAvx2<true>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
template bool decodeRowTo16BitAvx2<false>(const PlaneRowInput&, const PlaneRowInput&, uint16_t, uint8_t*);
template bool decodeRowTo16BitAvx2<true>(const PlaneRowInput&, const PlaneRowInput&, uint16_t, uint8_t*);

} // namespace dru

#endif
