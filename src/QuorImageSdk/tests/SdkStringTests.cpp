/*
 * Checks SdkString's value behaviour: byte-wise ordering and equality over a table of pairs, null
 * and embedded-NUL input, and how move, copy, self-assignment and swap leave each handle.
 */
#include "QuorImageSdk/Types/SdkString.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace QuorImageSdk::Types {
namespace {

TEST(SdkString, ByteWiseOrderAndEquality)
{
    // Each row gives the expected a < b and a == b. A prefix orders first ("ab" < "abc") and the
    // empty text orders before any other, and the last row holds only if bytes compare unsigned.
    const struct {
        const char* a;
        const char* b;
        bool less;
        bool equal;
    } cases[] = {
        {"abc", "abd", true, false}, {"ab", "abc", true, false}, {"abc", "ab", false, false},
        {"abc", "abc", false, true}, {"", "a", true, false},     {"a", "\xff", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SdkString(c.a) < SdkString(c.b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(SdkString(c.a) == SdkString(c.b), c.equal) << c.a << " == " << c.b;
        EXPECT_EQ(SdkString(c.a) != SdkString(c.b), !c.equal) << c.a << " != " << c.b;
    }
}

TEST(SdkString, TextsWithNullAndEmbeddedNul)
{
    // The cast selects the const char* constructor, and a null pointer there reads as empty text
    // with a valid c_str().
    const SdkString null(static_cast<const char*>(nullptr));
    EXPECT_EQ(null.size(), 0u);
    EXPECT_STREQ(null.c_str(), "");

    // The explicit length of 3 keeps the NUL, so the size comes from the stored length rather than
    // the first NUL, and the text differs from "a".
    const SdkString embedded(std::string_view("a\0b", 3));
    EXPECT_EQ(embedded.size(), 3u);
    EXPECT_NE(embedded, SdkString("a"));
    EXPECT_EQ(embedded.data()[2], 'b');
}

TEST(SdkString, MoveCopyAndSwap)
{
    SdkString source("text");
    SdkString moved(std::move(source));
    EXPECT_STREQ(moved.c_str(), "text");
    EXPECT_EQ(source.size(), 0u) << "a moved-from handle reads as empty";
    EXPECT_STREQ(source.c_str(), "");

    source = moved;
    EXPECT_STREQ(source.c_str(), "text");
    // The two pointers differ, so each copy owns its own buffer.
    EXPECT_NE(source.c_str(), moved.c_str()) << "assignment copies the text";

    SdkString& alias = source;
    // Self-assignment through a reference must leave the text intact.
    source = alias;
    EXPECT_STREQ(source.c_str(), "text");

    SdkString other("other");
    source.swap(other);
    EXPECT_STREQ(source.c_str(), "other");
    EXPECT_STREQ(other.c_str(), "text");

    const SdkString copy = other;
    EXPECT_EQ(copy, other);
}

} // namespace
} // namespace QuorImageSdk::Types
