/*
 * Tests ByteWriter, which appends little-endian fields and fixed-size text to a caller's buffer up
 * to a stated capacity and can patch a u32 inside what it has already written. A write that would
 * pass the capacity signals code 5 with the constructor's message, leaves the position unchanged
 * and touches no byte beyond the capacity.
 */
#include "encoding/cicByteWriter.h"

#include "ExpectCicSignal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace camera_image_core {
namespace {

constexpr char kMessage[] = "Test image too large!";
constexpr uint8_t kGuard = 0xA5;

TEST(ByteWriter, WritesLittleEndianFieldsAndFixedTextFields)
{
    // Guard bytes reveal any write past what the writer reports.
    std::vector<uint8_t> bytes(32, kGuard);
    ByteWriter out(bytes.data(), bytes.size(), kMessage);
    out.u32(0x51444631);
    out.u16(0x0102);
    out.i8(-2);
    out.f32(1.0f);
    // Shorter text is padded with zeros to the field size: "abc" in 5 bytes takes offsets 11 to
    // 15.
    out.text("abc", 5);
    out.text("abcdefgh", 4); // fills the field without a terminator
    const int32_t values[2] = {-1, 7};
    out.i32Array(values, 2);
    // Patches offset 0 without moving the position, so the expected bytes begin with 0x01020304 in
    // little-endian order.
    out.u32At(0, 0x01020304);
    const std::vector<uint8_t> expected = {4, 3, 2,   1,   0x02, 0x01, 0xFE, 0x00, 0x00, 0x80, 0x3F, 'a', 'b', 'c',
                                           0, 0, 'a', 'b', 'c',  'd',  0xFF, 0xFF, 0xFF, 0xFF, 7,    0,   0,   0};
    ASSERT_EQ(out.position(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 28), expected);
    EXPECT_EQ(out.written().size(), 28u);
    // 28 bytes were written: 4 + 2 + 1 + 4 + 5 + 4 + 8.
    EXPECT_EQ(bytes[28], kGuard);
}

TEST(ByteWriter, RefusesEveryWritePastItsCapacityWithoutTouchingTheBytesBeyond)
{
    std::vector<uint8_t> bytes(16, kGuard);
    // The buffer is 16 bytes but the capacity is 8; after the first 6 bytes only 2 remain.
    ByteWriter out(bytes.data(), 8, kMessage);
    out.u32(0);
    out.u16(0);
    const auto refused = [&](auto&& write) { TestSupport::expectCicSignal(write, 5, kMessage); };
    refused([&] { out.u32(1); });
    refused([&] { out.text("x", 3); });
    const uint16_t many[3] = {1, 2, 3};
    refused([&] { out.u16Array(many, 2); });
    // (2^62 + 1) × 4 = 2^64 + 4, which wraps to 4 bytes.
    refused([&] { out.i32Array(nullptr, UINT64_MAX / 4 + 2); }); // a count whose byte size wraps
    // Bytes 4 to 7 extend past the 6 bytes written so far.
    refused([&] { out.u32At(4, 1); });                           // a patch must lie inside what was written
    EXPECT_EQ(out.position(), 6u);
    // 6 + 2 reaches the capacity exactly, after which even one more byte is refused.
    out.u16(0xFFFF); // exactly to the end
    refused([&] { out.u8(0); });
    for (size_t i = 8; i < bytes.size(); ++i) {
        EXPECT_EQ(bytes[i], kGuard) << i;
    }
}

} // namespace
} // namespace camera_image_core
