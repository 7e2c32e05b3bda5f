// The AVX2 row decoder against the portable one: random frames over every bit depth, both layouts,
// every output type and widths around the vector width, clean, made of random group records and
// damaged, must give the same results and the same bytes on both paths, part by part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "DecoderPath.h"
#include "DruFrameBuilder.h"
#include "GroupTables.h"
#include "holva_dru.h"

using namespace TestSupport;
using dru::DecoderPath;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMaxSourceBits[12] = {12, 12, 13, 16, 15, 15, 12, 10, 8, 12, 10, 14};
constexpr uint32_t kRowWidthMultiple[12] = {8, 4, 8, 1, 1, 1, 8, 1, 1, 1, 4, 1}; // of the image width
constexpr uint32_t kPlaneWidths[] = {1, 7, 8, 9, 15, 16, 17, 31, 33, 2304};

// Uses `path` for the scope's lifetime, then restores the previous path.
class PathScope {
public:
    explicit PathScope(DecoderPath path)
        : m_previous(dru::activeDecoderPath())
    {
        EXPECT_TRUE(dru::selectDecoderPath(path));
    }
    ~PathScope() { dru::selectDecoderPath(m_previous); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

private:
    DecoderPath m_previous;
};

struct PartOutcome {
    int32_t result;
    Bytes image; // the whole buffer after decoding only this part into a patterned one
};

struct Outcome {
    int32_t contextResult = 0;
    std::vector<PartOutcome> parts;
    bool operator==(const Outcome& other) const
    {
        return contextResult == other.contextResult && parts.size() == other.parts.size() &&
               std::equal(parts.begin(), parts.end(), other.parts.begin(),
                          [](const auto& x, const auto& y) { return x.result == y.result && x.image == y.image; });
    }
};

// Each part is decoded alone into a buffer filled with a pattern, so that a write outside the
// part's rows shows as a difference. The frame is an exactly sized copy, so ASan catches overreads.
Outcome decodeOnPath(const Bytes& frame, uint32_t type, uint32_t parts, DecoderPath path)
{
    const PathScope scope(path);
    const Bytes exact(frame);
    Outcome outcome;
    holva_dru_decode_ctx* ctx = nullptr;
    outcome.contextResult = holva_dru_decode_ctx_new(&ctx, exact.data(), exact.size(), type, parts);
    if (ctx == nullptr)
        return outcome;
    uint32_t width = 0;
    uint32_t height = 0;
    holva_dru_decode_image_size(ctx, &width, &height);
    for (uint32_t part = 0; part < parts; ++part) {
        Bytes image(holva_dru_decode_sizeof_output_buffer(type, width, height), 0xA5);
        const int32_t result = holva_dru_decode_do(ctx, image.data(), image.size(), part);
        outcome.parts.push_back({result, std::move(image)});
    }
    holva_dru_decode_destroy(ctx);
    return outcome;
}

// A plane row of random group records: mostly ordinary modes with random lists and, where the
// widths differ, a random mask of eight bits; also raw records, explicit widths (some above 17),
// invalid modes and masks of other bit counts.
Bytes randomGroups(uint32_t width, uint8_t bits, std::mt19937& rng)
{
    auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
    Bytes out;
    for (uint32_t start = 0; start < width; start += 16) {
        const unsigned kind = below(100);
        unsigned w1 = 0;
        unsigned w2 = 0;
        if (kind < 8) { // raw
            out.push_back(0);
            w1 = w2 = bits;
        } else if (kind < 14) { // explicit widths, a few of them above what any list may hold
            w1 = below(kind < 13 ? 18 : 24);
            w2 = below(kind < 13 ? 18 : 24);
            out.insert(out.end(), {255, static_cast<uint8_t>(w1), static_cast<uint8_t>(w2)});
        } else if (kind < 18) { // a mode above the depth's highest
            out.push_back(static_cast<uint8_t>(dru::kHighestMode[bits] + 1 + below(254 - dru::kHighestMode[bits])));
        } else {
            const unsigned mode = 1 + below(dru::kHighestMode[bits]);
            out.push_back(static_cast<uint8_t>(mode));
            w1 = static_cast<unsigned>(dru::kModeWidths[mode].first);
            w2 = static_cast<unsigned>(dru::kModeWidths[mode].second);
        }
        if (w1 != w2) {
            uint16_t mask = 0;
            if (kind % 10 == 0) {
                mask = static_cast<uint16_t>(rng());
            } else {
                std::array<unsigned, 16> order{};
                for (unsigned j = 0; j < 16; ++j)
                    order[j] = j;
                std::shuffle(order.begin(), order.end(), rng);
                for (unsigned k = 0; k < 8; ++k)
                    mask = static_cast<uint16_t>(mask | 1u << order[k]);
            }
            out.insert(out.end(), {static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask)});
        }
        for (unsigned i = 0; i < w1 + w2; ++i)
            out.push_back(static_cast<uint8_t>(rng()));
    }
    return out;
}

enum class Variant { Encoded, RandomGroups, FlippedBits, DroppedChunk, CutShort, Count };

const char* variantName(Variant variant)
{
    switch (variant) {
    case Variant::Encoded:
        return "encoded";
    case Variant::RandomGroups:
        return "random groups";
    case Variant::FlippedBits:
        return "flipped bits";
    case Variant::DroppedChunk:
        return "dropped chunk";
    default:
        return "cut short";
    }
}

Bytes makeFrame(Variant variant, uint32_t width, uint8_t bits, uint8_t layout, std::mt19937& rng)
{
    const uint32_t height = width > 64 ? 2 : 3;
    FrameBuilder builder = FrameBuilder::empty(width, height, bits, layout);
    if (variant == Variant::RandomGroups) {
        std::array<std::vector<Bytes>, 4> payloads;
        for (auto& rows : payloads)
            for (uint32_t r = 0; r < height; ++r)
                rows.push_back(randomGroups(width, bits, rng));
        builder.setPayloads(payloads);
    } else {
        const EncodeOptions options{rng() % 4 == 0 ? GroupCoding::Table : GroupCoding::Auto, true};
        builder = FrameBuilder::fromPlanes(makePlanes(width, height, bits, rng(), 1u << (rng() % bits)), bits, layout,
                                           options);
    }
    builder.header.profile = rng() % 2 ? 0x48565330 : 0;
    Frame frame = builder.build();
    const size_t payloadStart = frame.chunks.front().headerOffset;
    switch (variant) {
    case Variant::FlippedBits:
        for (int i = 0; i < 4; ++i)
            flipBit(frame.bytes, 8 * payloadStart + rng() % (8 * (frame.bytes.size() - payloadStart)));
        break;
    case Variant::DroppedChunk:
        dropChunk(frame, rng() % frame.chunks.size());
        break;
    case Variant::CutShort:
        frame.bytes.resize(payloadStart + rng() % (frame.bytes.size() - payloadStart));
        break;
    default:
        break;
    }
    return frame.bytes;
}

class DecoderPaths : public ::testing::TestWithParam<int> {};

TEST_P(DecoderPaths, GiveTheSameBytesAndResults)
{
    if (!dru::avx2PathAvailable())
        GTEST_SKIP() << "this machine runs the portable path only";
    const uint8_t bits = static_cast<uint8_t>(GetParam());
    std::mt19937 rng(GetParam());
    for (uint8_t layout : {0, 1})
        for (uint32_t width : kPlaneWidths)
            for (int v = 0; v < static_cast<int>(Variant::Count); ++v) {
                const Variant variant = static_cast<Variant>(v);
                const Bytes frame = makeFrame(variant, width, bits, layout, rng);
                for (uint32_t type = 0; type < 12; ++type) {
                    if (bits > kMaxSourceBits[type] || (2 * width) % kRowWidthMultiple[type] != 0)
                        continue;
                    const uint32_t parts = 1 + rng() % 3;
                    const Outcome portable = decodeOnPath(frame, type, parts, DecoderPath::Portable);
                    const Outcome avx2 = decodeOnPath(frame, type, parts, DecoderPath::Avx2);
                    EXPECT_TRUE(avx2 == portable) << "layout " << int{layout} << " width " << width << " "
                                                  << variantName(variant) << " type " << type << " parts " << parts;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Depths, DecoderPaths, ::testing::Values(8, 10, 12, 13, 14, 15, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

TEST(DecoderPathChoice, EnvironmentForcesThePortablePath)
{
    const char* forced = std::getenv("HOLVA_DRU_FORCE_PORTABLE");
    if (forced != nullptr && std::strcmp(forced, "1") == 0)
        EXPECT_EQ(dru::activeDecoderPath(), DecoderPath::Portable);
    else
        EXPECT_EQ(dru::activeDecoderPath(), dru::avx2PathAvailable() ? DecoderPath::Avx2 : DecoderPath::Portable);
}

} // namespace
