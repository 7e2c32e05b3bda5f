/*
 * Tests ByteView, a bounds-checked view of a byte buffer. It reads fields in the byte order given
 * at construction and signals code 3 with the constructor's message on an access past its end; sub
 * returns a narrower view whose offsets restart at zero.
 */
#include "encoding/cicByteView.h"

#include "ExpectCicSignal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace camera_image_core {
namespace {

constexpr char kMessage[] = "Illegal size of test record!";

TEST(ByteView, ReadsFieldsInItsOrderAndRefusesEveryAccessPastItsEnd)
{
    const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 'a', 'b', 0, 'c'};
    const ByteView little(bytes.data(), bytes.size(), ByteOrder::Little, kMessage);
    const ByteView big(bytes.data(), bytes.size(), ByteOrder::Big, kMessage);
    EXPECT_EQ(little.u32(0), 0x78563412u);
    EXPECT_EQ(big.u32(0), 0x12345678u);
    EXPECT_EQ(big.u16(2), 0x5678u);
    // sub(2, 2) rebases offset 2 to 0, so its u16(0) reads the same bytes as big.u16(2).
    EXPECT_EQ(big.sub(2, 2).u16(0), 0x5678u);

    const auto refused = [&](auto&& access) { TestSupport::expectCicSignal(access, 3, kMessage); };
    // A u32 at offset 5 needs bytes 5 to 8, one past the 8-byte end.
    refused([&] { little.u32(5); });
    refused([&] { little.bytes(8, 1); });
    refused([&] { little.sub(4, 5); });
    // The two-byte sub view cannot hold a u32, even though its parent could at that offset.
    refused([&] { little.sub(2, 2).u32(0); });
    // Offsets and lengths that would wrap a 64-bit sum.
    refused([&] { little.bytes(UINT64_MAX, 2); });
    refused([&] { little.bytes(1, UINT64_MAX); });
    std::vector<uint16_t> values(2);
    // 2^63 + 1 values of two bytes make 2^64 + 2 bytes, which wraps to 2; from offset 6 that would
    // appear to end exactly at 8.
    refused([&] { little.u16Array(6, UINT64_MAX / 2 + 2, values.data()); });
    // A zero-length field at the very end is allowed.
    EXPECT_NO_THROW(little.bytes(8, 0));
}

TEST(ByteView, TextOfAFieldStopsAtItsFirstZeroOrAtTheFieldsEnd)
{
    const std::vector<uint8_t> bytes = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'};
    const ByteView view(bytes.data(), bytes.size(), ByteOrder::Little, kMessage);
    EXPECT_EQ(view.text(0, 8), "ab");
    EXPECT_EQ(view.text(3, 3), "cde"); // no zero inside the field: the whole field, not beyond
    // Bytes 3 to 7 hold no zero, so the length is the whole field.
    EXPECT_EQ(view.textLength(3, 5), 5u);
    EXPECT_EQ(view.text(0, 0), "");
    // Bytes 3 to 8 run past the buffer, so the field is refused.
    TestSupport::expectCicSignal([&] { view.text(3, 6); }, 3, kMessage);
}

} // namespace
} // namespace camera_image_core
