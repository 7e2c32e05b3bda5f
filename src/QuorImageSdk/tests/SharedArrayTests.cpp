/*
 * Tests the value semantics of Blob, BlobArray, FloatArray and UInt16Array: the forms an empty one
 * takes, ordering by compare, and how copies share storage. A sized constructor allocates
 * zero-filled elements and hands a writable pointer back through its out parameter. That storage
 * is shared by copies, so writes through the pointer show in copies made earlier. In these cases
 * compare gives -1, 0 or 1, ordering by presence, then size, then unsigned bytes. The numeric
 * arrays compare their stored bytes, not their values.
 */
#include "QuorImageSdk/Types/Blob.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/UInt16Array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace QuorImageSdk::Types {
namespace {

// The vector dies on return, so the tests rely on the (pointer, size) constructor keeping the
// bytes.
Blob blobOf(std::vector<uint8_t> bytes)
{
    return Blob(bytes.data(), bytes.size());
}

TEST(Blob, EmptyBlobsHoldNothingAndAreEqual)
{
    // The pointer starts non-null (it points at itself), so the check below shows that a zero size
    // writes null to the out parameter.
    uint8_t* data = reinterpret_cast<uint8_t*>(&data);
    const Blob sizedEmpty(0, data);
    EXPECT_EQ(data, nullptr);
    for (const Blob& blob : {Blob(), Blob(nullptr, 0), sizedEmpty}) {
        EXPECT_EQ(blob.data(), nullptr);
        EXPECT_EQ(blob.size(), 0u);
        EXPECT_EQ(blob, Blob());
    }
}

TEST(Blob, ComparisonOrdersByPresenceSizeThenBytes)
{
    const Blob a = blobOf({0x01, 0x02});
    // With sizes 2 and 3, the shorter one orders first whatever its bytes are.
    EXPECT_EQ(a.compare(blobOf({0x01, 0x02, 0x03})), -1);
    EXPECT_EQ(blobOf({0x01, 0x02, 0x03}).compare(a), 1);
    EXPECT_LT(a.compare(blobOf({0x01, 0x03})), 0);
    // 0xff orders after 0x03 only as an unsigned byte.
    EXPECT_GT(blobOf({0x01, 0xff}).compare(blobOf({0x01, 0x03})), 0) << "bytes compare unsigned";
    // A blob with bytes orders after an empty one.
    EXPECT_EQ(a.compare(Blob()), 1);
    EXPECT_EQ(Blob().compare(a), -1);
    EXPECT_EQ(a.compare(blobOf({0x01, 0x02})), 0);
    EXPECT_EQ(a, blobOf({0x01, 0x02}));
    EXPECT_NE(a, blobOf({0x01, 0x03}));
}

TEST(Blob, CopiesShareTheBytesAndAssignmentRepoints)
{
    uint8_t* data = nullptr;
    Blob original(3, data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(original.data()[0], 0) << "the sized constructor zero-fills";
    const Blob copy = original;
    // This write comes after the copy yet shows in it, because copies share the bytes rather than
    // duplicating them.
    data[1] = 0x42;
    EXPECT_EQ(copy.data(), original.data());
    EXPECT_EQ(copy.data()[1], 0x42);

    Blob target = blobOf({0x09});
    target = original;
    EXPECT_EQ(target.data(), original.data());
    // Assigning an empty blob repoints target alone, and original keeps its 3 bytes.
    target = Blob();
    EXPECT_EQ(target.size(), 0u);
    EXPECT_EQ(original.size(), 3u);
}

TEST(BlobArray, SharesBlobBytesAndGrowsOnEveryCopy)
{
    uint8_t* first = nullptr;
    const Blob a(2, first);
    const Blob b = blobOf({0x07});
    const Blob blobs[] = {a, b};
    BlobArray array(blobs, 2);
    // The array holds Blobs that share bytes with a, so this later write shows through the array.
    first[0] = 0x55;
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array.begin()[0].data()[0], 0x55);
    EXPECT_EQ(array.end() - array.begin(), 2);

    const BlobArray copy = array;
    // copy shares the element storage, so push_back on array grows copy from 2 to 3 blobs.
    array.push_back(blobOf({0x01}));
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy.begin()[2], blobOf({0x01}));

    BlobArray reassigned;
    reassigned = copy;
    EXPECT_EQ(reassigned.begin(), copy.begin());
}

TEST(BlobArray, Comparison)
{
    EXPECT_EQ(BlobArray(), BlobArray());
    EXPECT_EQ(BlobArray().size(), 0u);
    const Blob empties[] = {Blob(), Blob(nullptr, 0), Blob()};
    // A count alone gives that many empty blobs, equal to default and null-sized ones.
    EXPECT_EQ(BlobArray(3), BlobArray(empties, 3));

    const Blob ab[] = {blobOf({0x01}), blobOf({0x02, 0x03})};
    const Blob ac[] = {blobOf({0x01}), blobOf({0x02, 0x04})};
    const Blob aLong[] = {blobOf({0x01, 0x00}), blobOf({0x02})};
    // Passing 1 takes only the first blob of ab.
    EXPECT_EQ(BlobArray(ab, 2).compare(BlobArray(ab, 1)), 1) << "more blobs";
    EXPECT_EQ(BlobArray(ab, 1).compare(BlobArray(ab, 2)), -1) << "fewer blobs";
    EXPECT_LT(BlobArray(ab, 2).compare(BlobArray(ac, 2)), 0) << "bytes of the first differing blob";
    // The first blobs differ in size (1 byte against 2), which decides the result as -1 before any
    // bytes are compared.
    EXPECT_EQ(BlobArray(ab, 2).compare(BlobArray(aLong, 2)), -1) << "size before bytes";
    EXPECT_EQ(BlobArray(ab, 2), BlobArray(ab, 2));
}

TEST(NumericArrays, ComparisonIsOfStoredBytes)
{
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float lastDiffers[] = {1.0f, 2.0f, 3.0f, 5.0f};
    EXPECT_EQ(FloatArray(values, 4), FloatArray(values, 4));
    EXPECT_NE(FloatArray(values, 4), FloatArray(lastDiffers, 4));
    EXPECT_EQ(FloatArray(values, 3).compare(FloatArray(values, 4)), -1);

    const float zero = 0.0f;
    const float negativeZero = -0.0f;
    // 0.0f and -0.0f are equal as floats but differ in the sign bit, so a byte comparison sets
    // them apart.
    EXPECT_NE(FloatArray(&zero, 1), FloatArray(&negativeZero, 1));

    float* data = nullptr;
    const FloatArray emptySized(0, data);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(emptySized, FloatArray());
    // A zero count gives null data even when a source is supplied.
    EXPECT_EQ(FloatArray(values, 0).data(), nullptr);
    EXPECT_EQ(FloatArray().compare(FloatArray(values, 1)), -1);

    const uint16_t words[] = {1, 2, 0x0100};
    const uint16_t other[] = {1, 2, 0x0001};
    EXPECT_EQ(UInt16Array(words, 3), UInt16Array(words, 3));
    // The arrays differ only in the last element's stored value.
    EXPECT_NE(UInt16Array(words, 3), UInt16Array(other, 3));
    EXPECT_EQ(UInt16Array(words, 2).compare(UInt16Array(words, 3)), -1);
}

TEST(NumericArrays, SizedConstructorHandsOutSharedZeroedElements)
{
    uint16_t* words = nullptr;
    UInt16Array array(4, words);
    const UInt16Array copy = array;
    // The sized constructor zero-filled every element.
    EXPECT_EQ(copy.data()[3], 0);
    words[3] = 0xbeef;
    // The write through words shows in copy, so the elements are shared.
    EXPECT_EQ(copy.data()[3], 0xbeef);
    EXPECT_EQ(copy.size(), 4u);
}

} // namespace
} // namespace QuorImageSdk::Types
