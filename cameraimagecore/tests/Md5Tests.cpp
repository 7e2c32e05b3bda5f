/*
 * Checks the MD5 helpers against a table of known message digests. It also checks that an Md5
 * object fed in uneven update pieces gives the same digest as the one-shot md5Digest.
 */
#include "encoding/cicMd5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace camera_image_core {
namespace {

TEST(Md5, Rfc1321TestSuite)
{
    const struct {
        const char* message;
        const char* digest;
    } kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& entry : kSuite) {
        SCOPED_TRACE(entry.message);
        // md5Hex returns the digest as lowercase hex text, which is compared directly with the
        // expected string.
        EXPECT_EQ(md5Hex(std::string(entry.message)), entry.digest);
    }
}

TEST(Md5, DigestBytesAreInRfcOrderAndUpdatesMayBeSplitAnywhere)
{
    // The Digest bytes follow the order of the hex string: the first byte is 0x90 and the last is
    // 0x72.
    const Md5::Digest abc = md5Digest(reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(abc[0], 0x90);
    EXPECT_EQ(abc[15], 0x72);

    // Messages around the padding boundaries (55, 56, 64 bytes), fed in uneven pieces.
    for (const size_t length : {55u, 56u, 63u, 64u, 65u, 200u}) {
        std::vector<uint8_t> message(length);
        for (size_t i = 0; i < length; ++i) {
            // Byte i holds (i*7 + 1) mod 256, so the message content differs across the block.
            message[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        Md5 md5;
        // The pieces grow as 1, 4, 7, 10 and so on. For length 55 the starts are 0, 1, 5, 12, 22,
        // 35 and 51, and the last piece is cut to 4 bytes, so pieces end at uneven offsets around
        // the padding limits.
        for (size_t start = 0, piece = 1; start < length; start += piece, piece += 3) {
            md5.update(message.data() + start, std::min(piece, length - start));
        }
        EXPECT_EQ(md5.final(), md5Digest(message.data(), length)) << length;
    }
}

} // namespace
} // namespace camera_image_core
