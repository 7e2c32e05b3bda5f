/*
 * Checks UUID construction from text and from a byte buffer, its text form, byte access and
 * ordering. Accepted texts are compared with the UUID built from kCudaPlatform and with its
 * toString, and refused ones with the Result that thrownResult catches from the constructor.
 */
#include "ThrownResult.h"

#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/UUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace QuorImageSdk::Types {
namespace {

using TestSupport::thrownResult;

constexpr const char* kCudaPlatform = "fa7d96e2-6d19-11ea-bc55-0242ac130003";
constexpr const char* kFormatMessage =
    "UUID string must be RFC 4122 compliant string in a form 'xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx'.";

TEST(Uuid, TextFormsAcceptedAndRejected)
{
    // Every accepted row spells the same 32 hex digits as kCudaPlatform, so one comparison serves
    // them all; the refused rows show that a hyphen may stand only between two digit pairs and
    // that the text must keep its 36 characters.
    const struct {
        const char* behaviour;
        const char* text;
        bool accepted;
    } cases[] = {
        {"usual grouping", "fa7d96e2-6d19-11ea-bc55-0242ac130003", true},
        {"uppercase digits", "FA7D96E2-6D19-11EA-BC55-0242AC130003", true},
        {"hyphens at other pair boundaries", "-fa7d96e2-6d19-11ea-bc550242ac130003", true},
        {"no hyphens (32 characters)", "fa7d96e26d1911eabc550242ac130003", false},
        {"digit outside hex", "fa7d96e2-6d19-11ea-bc55-0242ag130003", false},
        {"hyphen at the end", "fa7d96e2-6d19-11ea-bc55-0242ac13000-", false},
        {"two hyphens in a row", "fa7d96e2--6d19-11ea-bc55-0242ac13000", false},
        {"hyphen inside a pair", "fa7d96e-26d19-11ea-bc55-0242ac130003", false},
        {"five hyphens", "fa7d-96e2-6d19-11ea-bc55-0242ac13000", false},
        {"one character too many", "fa7d96e2-6d19-11ea-bc55-0242ac1300031", false},
        {"empty", "", false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_EQ(UUID(c.text), UUID(kCudaPlatform)) << c.behaviour;
            // toString writes lowercase digits in the 8-4-4-4-12 grouping, whatever case or
            // grouping the text used.
            EXPECT_STREQ(UUID(c.text).toString().c_str(), kCudaPlatform) << c.behaviour;
            continue;
        }
        // Every refused row, empty and null included, must throw code 6 with the same message.
        EXPECT_EQ(thrownResult([&] { UUID parsed(c.text); }), Result(6, kFormatMessage)) << c.behaviour;
    }
}

TEST(Uuid, BytesInTextOrder)
{
    // Bytes in the order of their digit pairs in the text, so byte 0 is fa.
    const uint8_t bytes[16] = {0xfa, 0x7d, 0x96, 0xe2, 0x6d, 0x19, 0x11, 0xea,
                               0xbc, 0x55, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03};
    const UUID fromBytes(bytes, sizeof(bytes));
    EXPECT_EQ(fromBytes, UUID(kCudaPlatform));
    EXPECT_EQ(std::memcmp(fromBytes.data(), bytes, 16), 0);
    EXPECT_EQ(fromBytes[0], 0xfa);
    EXPECT_EQ(fromBytes.size(), 16u);

    // A length of 15 is refused even though the buffer holds 16 bytes.
    EXPECT_EQ(thrownResult([&] { UUID shortBuffer(bytes, 15); }), Result(6, "UUID buffer must be exactly 16 bytes."));

    const UUID zero;
    EXPECT_STREQ(zero.toString().c_str(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, OrderIsUnsignedBytesFromTheFirst)
{
    // Byte 0 is 0x7f against 0x80: a signed comparison would order these two the other way.
    const UUID low("7fffffff-ffff-ffff-ffff-ffffffffffff");
    const UUID high("80000000-0000-0000-0000-000000000000");
    EXPECT_LT(low, high);
    EXPECT_FALSE(high < low);
    EXPECT_NE(low, high);

    UUID changed(kCudaPlatform);
    // operator[] gives a writable byte; raising the last byte from 0x03 to 0x04 orders the copy
    // after the original.
    changed[15] = 0x04;
    EXPECT_LT(UUID(kCudaPlatform), changed);

    std::ostringstream text;
    text << UUID(kCudaPlatform);
    EXPECT_EQ(text.str(), kCudaPlatform);
}

} // namespace
} // namespace QuorImageSdk::Types
