// The device decoder. Each block decodes one plane row of all four planes, that is image rows 2k
// (planes 0 and 1, the first warp) and 2k + 1 (planes 2 and 3, the second warp). The sixteen lanes
// of a plane decode one group of 16 samples together: they read the group record's mode, widths
// and mask from the same addresses, cache the list bytes in shared memory, extract one value each,
// route the values to their samples by warp shuffles and accumulate the differences with a
// shuffle scan. The two planes of an image row then pack their samples into the output type.
#include "DecodeKernel.h"

#include "ErrorDetail.h"
#include "GroupTables.h"
#include "gpu_portable.h"
#include "holva_dru.h"

namespace dru {
namespace {

constexpr unsigned kLanes = 16; // samples per group, lanes per plane
constexpr unsigned kFullWarp = 0xFFFFFFFFu;
constexpr unsigned kCacheBytes = 48;   // list bytes cached per plane and group
constexpr unsigned kPackingWords = 48; // packing words per image row

// The width tables of the group coding, as flat arrays for constant memory.
struct HighestModes {
    uint8_t modes[18];
};
struct ModeWidths {
    int32_t pairs[172][2];
};

constexpr HighestModes makeHighestModes()
{
    HighestModes table{};
    for (unsigned b = 0; b < 18; ++b)
        table.modes[b] = kHighestMode[b];
    return table;
}

constexpr ModeWidths makeModeWidths()
{
    ModeWidths table{};
    for (unsigned m = 0; m < 172; ++m) {
        table.pairs[m][0] = kModeWidths[m].first;
        table.pairs[m][1] = kModeWidths[m].second;
    }
    return table;
}

__constant__ HighestModes l0_x = makeHighestModes();
__constant__ ModeWidths l1_x = makeModeWidths();

__device__ __forceinline__ uint32_t byteAt(const uint8_t* input, uint64_t size, uint64_t pos)
{
    return pos < size ? input[pos] : 0u; // bytes past the frame read as 0
}

// The packers store one lane's sample of a group. Their arguments are plain values, so that no
// address-taken local lives across the warp operations:
//   row          first byte of the image row in the output
//   packing      the image row's packing words in shared memory
//   group        the group; groups: groups per plane row; width: the plane width (pairs per row)
//   lane         0 to 15; plane: 0 to 3; column: the sample's pair index in the row
//   streamIndex  the sample's index in the row's stream order

// Samples stored one per element (bytes or 16-bit words); bottom-up rows for types 9 and 11.
template <class T, bool kBottomUp>
struct DirectPacker {
    static constexpr bool kBottomUpRows = kBottomUp;
    static constexpr bool kOddPlaneFirst = false;
    static constexpr bool kPacksInShared = false; // pack() takes no packing words
    __device__ static uint64_t rowBytes(uint32_t width) { return 2ull * width * sizeof(T); }
    __device__ static void pack(uint8_t* row, uint32_t*, uint32_t, uint32_t, uint32_t width, unsigned, unsigned,
                                uint32_t column, uint32_t streamIndex, uint32_t sample)
    {
        if (column < width)
            reinterpret_cast<T*>(row)[streamIndex] = static_cast<T>(sample);
    }
};

enum class StoreUnit { Word, ReversedWord, HalfWord };

// Samples of kBits bits as a bit string: MSB-first (the sample's top bit at the lowest position,
// positions counted from bit 31 of each word) or LSB-first (positions from bit 0). The samples of a
// group fill kBits whole words; they are ORed into shared words and then stored by the even plane.
// kOddFirst puts each pair in the order (B, A).
template <unsigned kBits, bool kMsbFirst, StoreUnit kUnit, bool kOddFirst = false>
struct BitPacker {
    static constexpr bool kBottomUpRows = false;
    static constexpr bool kOddPlaneFirst = kOddFirst;
    static constexpr bool kPacksInShared = true;
    static constexpr unsigned kUnitBits = kUnit == StoreUnit::HalfWord ? 16 : 32;
    static constexpr unsigned kUnitsPerGroup = 2 * kLanes * kBits / kUnitBits;

    __device__ static uint64_t rowBytes(uint32_t width) { return 2ull * width * kBits / 8; }

    __device__ static void pack(uint8_t* row, uint32_t* packing, uint32_t group, uint32_t, uint32_t width,
                                unsigned lane, unsigned plane, uint32_t column, uint32_t streamIndex, uint32_t sample)
    {
        packing[lane + kLanes * (plane & 1)] = 0;
        __syncwarp();
        if (column < width) {
            const unsigned position = kBits * (streamIndex - 2 * kLanes * group);
            const unsigned word = position >> 5;
            const unsigned offset = position & 31;
            if (kMsbFirst) {
                const unsigned end = offset + kBits;
                if (end <= 32) {
                    atomicOr(&packing[word], sample << (32 - end));
                } else {
                    atomicOr(&packing[word], sample >> (end - 32));
                    atomicOr(&packing[word + 1], sample << (64 - end));
                }
            } else {
                atomicOr(&packing[word], sample << offset);
                if (offset + kBits > 32)
                    atomicOr(&packing[word + 1], sample >> (32 - offset));
            }
        }
        __syncwarp();
        if ((plane & 1) == 0) {
            const uint64_t rowUnits = 2ull * width * kBits / kUnitBits;
            for (unsigned unit = lane; unit < kUnitsPerGroup; unit += kLanes) {
                const uint64_t index = uint64_t{group} * kUnitsPerGroup + unit;
                if (index >= rowUnits)
                    break;
                if (kUnit == StoreUnit::HalfWord) {
                    const uint32_t word = packing[unit >> 1];
                    reinterpret_cast<uint16_t*>(row)[index] = static_cast<uint16_t>((unit & 1) ? word >> 16 : word);
                } else {
                    const uint32_t word = packing[unit];
                    reinterpret_cast<uint32_t*>(row)[index] =
                        kUnit == StoreUnit::ReversedWord ? __byte_perm(word, 0, 0x0123) : word;
                }
            }
        }
        __syncwarp();
    }
};

// Three 10-bit samples per little-endian word at bits 2, 12 and 22. Three groups (96 samples)
// fill 32 words, which are stored when complete or when the row ends.
struct TriplePacker {
    static constexpr bool kBottomUpRows = false;
    static constexpr bool kOddPlaneFirst = false;
    static constexpr bool kPacksInShared = true;
    static constexpr unsigned kGroupsPerBlock = 3;
    static constexpr unsigned kWordsPerBlock = 2 * kLanes * kGroupsPerBlock / 3;

    __device__ static uint64_t rowBytes(uint32_t width) { return 4ull * ((2ull * width + 2) / 3); }

    __device__ static void pack(uint8_t* row, uint32_t* packing, uint32_t group, uint32_t groups, uint32_t width,
                                unsigned lane, unsigned plane, uint32_t column, uint32_t streamIndex, uint32_t sample)
    {
        const unsigned phase = group % kGroupsPerBlock;
        if (phase == 0)
            packing[lane + kLanes * (plane & 1)] = 0;
        __syncwarp();
        const uint32_t block = group / kGroupsPerBlock;
        if (column < width) {
            const unsigned inBlock = streamIndex - 2 * kLanes * kGroupsPerBlock * block;
            atomicOr(&packing[inBlock / 3], sample << (2 + 10 * (inBlock % 3)));
        }
        __syncwarp();
        if (phase == kGroupsPerBlock - 1 || group + 1 == groups) {
            if ((plane & 1) == 0) {
                const uint64_t rowWords = (2ull * width + 2) / 3;
                for (unsigned word = lane; word < kWordsPerBlock; word += kLanes) {
                    const uint64_t index = uint64_t{block} * kWordsPerBlock + word;
                    if (index < rowWords)
                        reinterpret_cast<uint32_t*>(row)[index] = packing[word];
                }
            }
            __syncwarp();
        }
    }
};

// The packers of the output types.
template <bool kBigEndianWords>
struct p0_x : BitPacker<12, false, kBigEndianWords ? StoreUnit::ReversedWord : StoreUnit::Word> {
};
struct p1_x : BitPacker<12, true, StoreUnit::Word, true> {};
struct p2_x : BitPacker<13, false, StoreUnit::HalfWord> {};
struct p3_x : DirectPacker<uint8_t, false> {};
struct p4_x : TriplePacker {};
struct p5_x : BitPacker<10, true, StoreUnit::ReversedWord> {};
template <bool kBottomUp>
struct p6_x : DirectPacker<uint16_t, kBottomUp> {
};

// kN is twice the output type's largest source depth plus one, the most list bytes a group record
// of the type can have. Values are held in 32-bit lanes for 16-bit output (kN above 32) and cut to
// 16 bits otherwise; samples are masked to the type's depth. kSwap exchanges the two samples of
// every pair.
template <class Packer, unsigned kN, bool kSwap>
__global__ void decodeDRUKernel(uint8_t bits, uint32_t width, uint32_t height, const uint32_t* entries,
                                const uint8_t* input, uint64_t inputSize, uint8_t* output)
{
    constexpr bool kWideLanes = kN > 32;
    constexpr uint32_t kSampleMask = (1u << (kN / 2 - 1)) - 1;
    QIS_SHARED(uint8_t, sharedCache, [4 * kCacheBytes]);
    // Only the packers that gather words in shared memory declare them, so that a kernel holds the
    // shared memory it uses, under nvcc and the CPU stand-in alike.
    uint32_t* sharedPacking = nullptr;
    if constexpr (Packer::kPacksInShared) {
        QIS_SHARED(uint32_t, packingWords, [2 * kPackingWords]);
        sharedPacking = packingWords;
    }

    const unsigned lane = threadIdx.x;
    const unsigned plane = threadIdx.y;
    const uint32_t planeRow = blockIdx.x;
    const uint32_t entry = entries[uint64_t{plane} * height + planeRow];
    const bool missing = entry == 0;
    uint8_t* cache = sharedCache + plane * kCacheBytes;

    const uint64_t imageRow = 2ull * planeRow + (plane >> 1);
    const uint64_t storedRow = Packer::kBottomUpRows ? 2ull * height - 1 - imageRow : imageRow;
    uint8_t* const row = output + storedRow * Packer::rowBytes(width);
    uint32_t* const packing = Packer::kPacksInShared ? sharedPacking + (plane >> 1) * kPackingWords : nullptr;
    const uint32_t groups = (width + kLanes - 1) / kLanes;
    const unsigned pairSlot = (plane & 1) ^ (kSwap != Packer::kOddPlaneFirst ? 1u : 0u);

    const unsigned highestMode = l0_x.modes[bits];
    uint64_t pos = entry;
    uint32_t carry = 0;
    for (uint32_t group = 0; group < groups; ++group) {
        // The record header, read alike by the sixteen lanes of the plane. A missing row reads nothing
        // and decodes as mode 1 (no values, differences 0).
        const unsigned mode = missing ? 1 : byteAt(input, inputSize, pos);
        uint64_t cursor = missing ? pos : pos + 1;
        unsigned w1 = 0;
        unsigned w2 = 0;
        const bool raw = mode == 0;
        if (raw) {
            w1 = w2 = bits;
        } else if (mode <= highestMode) {
            w1 = static_cast<unsigned>(l1_x.pairs[mode][0]);
            w2 = static_cast<unsigned>(l1_x.pairs[mode][1]);
        } else if (mode == kExplicitWidthMode) {
            w1 = byteAt(input, inputSize, cursor);
            w2 = byteAt(input, inputSize, cursor + 1);
            cursor += 2;
        }
        unsigned mask = 0xFF00;
        if (w1 != w2) {
            mask = (byteAt(input, inputSize, cursor) << 8) | byteAt(input, inputSize, cursor + 1);
            cursor += 2;
        }
        // Lists wider than any unpacking routine are outside the coding: their bytes are skipped and
        // their values read as 0, as on the CPU.
        const bool unpackable = w1 <= kMaxListWidth && w2 <= kMaxListWidth;
        const unsigned listBytes = unpackable ? w1 + w2 : 0;
        for (unsigned i = lane; i < kCacheBytes; i += kLanes)
            cache[i] = static_cast<uint8_t>(i < listBytes ? byteAt(input, inputSize, cursor + i) : 0u);
        __syncwarp();

        // Value `lane` of the sixteen: values 0 to 7 are list 1, 8 to 15 list 2.
        const unsigned valueWidth = lane < 8 ? w1 : w2;
        const unsigned valueEnd = lane < 8 ? w1 * (lane + 1) : 8 * w1 + w2 * (lane - 7);
        uint32_t value = 0;
        if (unpackable && valueWidth != 0) {
            const unsigned start = valueEnd - valueWidth;
            const unsigned at0 = start >> 3;
            const uint32_t word = (uint32_t{cache[at0]} << 24) | (uint32_t{cache[at0 + 1]} << 16) |
                                  (uint32_t{cache[at0 + 2]} << 8) | cache[at0 + 3];
            value = (word >> (32 - (start & 7) - valueWidth)) & ((1u << valueWidth) - 1);
        }
        __syncwarp();
        pos = cursor + w1 + w2;

        // Sample `lane` takes the next value of list 1 when its mask bit is set, else of list 2.
        const unsigned maskBit = 15 - lane;
        const unsigned setAbove = __popc(mask >> (maskBit + 1));
        const unsigned source = ((mask >> maskBit) & 1) ? setAbove : 8 + (lane - setAbove);
        uint32_t zigzag = __shfl_sync(kFullWarp, value, static_cast<int>(source & (kLanes - 1)), kLanes);
        if (!kWideLanes)
            zigzag &= 0xFFFF;
        uint32_t sum = (zigzag >> 1) ^ (0u - (zigzag & 1));
        for (unsigned distance = 1; distance < kLanes; distance <<= 1) {
            const uint32_t below = __shfl_up_sync(kFullWarp, sum, distance, kLanes);
            if (lane >= distance)
                sum += below;
        }
        const uint32_t sample = (raw ? value : carry + sum) & 0xFFFF;
        carry = __shfl_sync(kFullWarp, sample, static_cast<int>(kLanes - 1), kLanes);

        const uint32_t column = group * kLanes + lane;
        Packer::pack(row, packing, group, groups, width, lane, plane, column, 2 * column + pairSlot,
                     sample & kSampleMask);
    }
}

template <class Packer, unsigned kN, bool kSwap>
cudaError_t launchInstance(cudaStream_t stream, const DeviceDecodeJob& job)
{
    return qis::gpu::launch<decodeDRUKernel<Packer, kN, kSwap>>(dim3(job.planeHeight, 1, 1), dim3(kLanes, 4, 1), 0,
                                                                stream, job.bits, job.planeWidth, job.planeHeight,
                                                                job.entries, job.input, job.inputSize, job.output);
}

cudaError_t launchForType(cudaStream_t stream, const DeviceDecodeJob& job)
{
    switch (job.outputType) {
    case HOLVA_DRU_IMAGE_PACKED12:
        return job.hvs0Profile ? launchInstance<p1_x, 26, true>(stream, job)
                               : launchInstance<p1_x, 26, false>(stream, job);
    case HOLVA_DRU_IMAGE_PACKED12_LE:
        return launchInstance<p0_x<false>, 26, false>(stream, job);
    case HOLVA_DRU_IMAGE_PACKED13_LE:
        return launchInstance<p2_x, 28, false>(stream, job);
    case HOLVA_DRU_IMAGE_16BIT:
        return launchInstance<p6_x<false>, 34, false>(stream, job);
    case HOLVA_DRU_IMAGE_15BIT_IN_16:
        return launchInstance<p6_x<false>, 32, false>(stream, job);
    case HOLVA_DRU_IMAGE_15BIT_IN_16_ALT:
        return job.hvs0Profile ? launchInstance<p6_x<false>, 32, true>(stream, job)
                               : launchInstance<p6_x<false>, 32, false>(stream, job);
    case HOLVA_DRU_IMAGE_PACKED12_BE:
        return launchInstance<p0_x<true>, 26, false>(stream, job);
    case HOLVA_DRU_IMAGE_10BIT_3IN32:
        return launchInstance<p4_x, 22, false>(stream, job);
    case HOLVA_DRU_IMAGE_8BIT:
        return launchInstance<p3_x, 18, false>(stream, job);
    case HOLVA_DRU_IMAGE_12BIT_IN_16:
        return launchInstance<p6_x<true>, 26, false>(stream, job);
    case HOLVA_DRU_IMAGE_PACKED10:
        return launchInstance<p5_x, 22, false>(stream, job);
    default:
        return launchInstance<p6_x<true>, 30, false>(stream, job); // HOLVA_DRU_IMAGE_14BIT_IN_16
    }
}

} // namespace

int32_t startDecodeKernel(int device, cudaStream_t stream, const DeviceDecodeJob& job)
{
    // The thread's last error is read after the launch: a failure from before it (the caller's, or
    // a failed device switch) is taken off the thread first, so that the launch is not blamed for it.
    if (cudaSetDevice(device) != cudaSuccess) {
        cudaGetLastError();
        return fail(HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID, CudaLaunchDetail::SetDevice);
    }
    if (job.outputType > HOLVA_DRU_IMAGE_14BIT_IN_16)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    cudaGetLastError();
    const cudaError_t launched = launchForType(stream, job);
    const cudaError_t pending = cudaGetLastError();
    if (launched != cudaSuccess || pending != cudaSuccess)
        return fail(HOLVA_DRU_ERROR_INTERNAL, CudaLaunchDetail::Launch);
    return HOLVA_DRU_OK;
}

} // namespace dru
