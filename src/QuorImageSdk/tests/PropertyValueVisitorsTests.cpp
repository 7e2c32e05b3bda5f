/*
 * Checks comparison, hashing and text output of property values. PropertyValueCompareVisitor is
 * built from the first value and visited by the second. Its result and comparability flag must
 * agree with comparePropertyValues, and the operators must follow that three-way result. The hash
 * visitor must produce content-based hashes, equal for separately made equal values.
 * propertyValueToString must write each type's text form, with a shortened form for long blobs.
 */
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueCompareVisitor.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueHashVisitor.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using namespace QuorImageSdk::Types;
using Visitors::PropertyValueCompareVisitor;
using Visitors::PropertyValueHashVisitor;

// Expected outcome of comparing first with second. The sign of result gives the order, and
// comparable says whether the two kinds can be ordered.
struct CompareCase {
    const char* name;
    SharedPtr<IPropertyValue> first;
    SharedPtr<IPropertyValue> second;
    int result;
    bool comparable;
};

// Builds a FloatArray from the vector's elements.
FloatArray floatsOf(std::vector<float> values)
{
    return FloatArray(values.data(), values.size());
}

// Builds a Blob from the vector's bytes.
Blob bytesOf(std::vector<uint8_t> values)
{
    return Blob(values.data(), values.size());
}

TEST(PropertyValueCompare, CrossTypeTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CompareCase cases[] = {
        {"int32 5 with float 5.0", makePropertyValue(5), makePropertyValue(5.0f), 0, true},
        {"float 5.0 with int32 5", makePropertyValue(5.0f), makePropertyValue(5), 1, false},
        {"text with uint8 7", makePropertyValue("abc"), makePropertyValue(static_cast<unsigned char>(7)), 1, false},
        {"text with uint64 7", makePropertyValue("abc"), makePropertyValue(7UL), 0, false},
        {"text with int32 7", makePropertyValue("abc"), makePropertyValue(7), 1, false},
        {"text with Rational", makePropertyValue("abc"), makePropertyValue(Rational(1, 2)), 0, false},
        {"float within 2e-6", makePropertyValue(1.0f), makePropertyValue(1.0000019f), 0, true},
        {"float beyond 2e-6", makePropertyValue(1.0f), makePropertyValue(1.00001f), -1, true},
        {"float above", makePropertyValue(2.0f), makePropertyValue(1.0f), 1, true},
        {"uint64 5 with int64 -1", makePropertyValue(5UL), makePropertyValue(-1L), 1, true},
        {"int64 -1 with uint64 5", makePropertyValue(-1L), makePropertyValue(5UL), 0, false},
        {"int8 -1 with uint8 1", makePropertyValue(static_cast<signed char>(-1)),
         makePropertyValue(static_cast<unsigned char>(1)), 1, false},
        {"uint32 wrapped with int32", makePropertyValue(3000000000u), makePropertyValue(-1294967296), 1, true},
        {"int16 with uint16", makePropertyValue(static_cast<short>(3)),
         makePropertyValue(static_cast<unsigned short>(4)), -1, true},
        {"bool false with true", makePropertyValue(false), makePropertyValue(true), -1, true},
        {"int32 2 with bool true", makePropertyValue(2), makePropertyValue(true), 0, true},
        {"Rational 1/2 with 2/3", makePropertyValue(Rational(1, 2)), makePropertyValue(Rational(2, 3)), -1, true},
        {"int32 with Rational", makePropertyValue(1), makePropertyValue(Rational(1, 1)), 0, false},
        {"ab with abc", makePropertyValue("ab"), makePropertyValue("abc"), -1, true},
        {"Blob larger", makePropertyValue(bytesOf({1, 2, 3})), makePropertyValue(bytesOf({9, 9})), 1, true},
        {"empty BlobArrays", makePropertyValue(BlobArray()), makePropertyValue(BlobArray()), 0, true},
        {"FloatArray 2 with 3", makePropertyValue(floatsOf({9, 9})), makePropertyValue(floatsOf({1, 1, 1})), -1, true},
        {"UUID bytes", makePropertyValue(UUID("00000000-0000-0000-0000-000000000001")), makePropertyValue(UUID()), 1,
         true},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The visitor holds the first value, and the second value's accept drives the comparison.
        PropertyValueCompareVisitor visitor(*c.first);
        c.second->accept(visitor);
        EXPECT_EQ(visitor.getResult(), c.result);
        EXPECT_EQ(visitor.isComparable(), c.comparable);
        // The free function must return the same result as the visitor.
        EXPECT_EQ(comparePropertyValues(*c.first, *c.second), c.result);
    }

    // Equal leading bytes, then the first differing byte decides, compared unsigned.
    EXPECT_GT(comparePropertyValues(*makePropertyValue("abd"), *makePropertyValue("abc")), 0);
    EXPECT_GT(comparePropertyValues(*makePropertyValue(bytesOf({0xff})), *makePropertyValue(bytesOf({0x01}))), 0);
    // Float arrays of equal counts compare their stored bytes, not their numbers: the first
    // differing byte of 1.0f (00 00 80 3f) and 2.0f (00 00 00 40) is larger in 1.0f.
    EXPECT_GT(comparePropertyValues(*makePropertyValue(floatsOf({1})), *makePropertyValue(floatsOf({2}))), 0);

    const SharedPtr<IPropertyValue> notANumber = makePropertyValue(nan);
    // A NaN float is not equal to itself, so the result is non-zero.
    EXPECT_NE(comparePropertyValues(*notANumber, *notANumber), 0);
}

TEST(PropertyValueCompare, OperatorsFollowTheThreeWayResult)
{
    const uint16_t numbers[] = {1, 2};
    const Blob blobs[] = {bytesOf({1})};
    const SharedPtr<IPropertyValue> values[] = {
        makePropertyValue(true),
        makePropertyValue(static_cast<signed char>(-3)),
        makePropertyValue(7UL),
        makePropertyValue(Rational(2, 3)),
        makePropertyValue(0.25f),
        makePropertyValue("text"),
        makePropertyValue(bytesOf({1})),
        makePropertyValue(BlobArray(blobs, 1)),
        makePropertyValue(floatsOf({1})),
        makePropertyValue(UInt16Array(numbers, 2)),
        makePropertyValue(UUID("fa7d96e2-6d19-11ea-bc55-0242ac130003")),
    };
    for (const SharedPtr<IPropertyValue>& value : values) {
        SCOPED_TRACE(value->getTypeName());
        // For every kind, a value equals itself and is not less than itself.
        EXPECT_TRUE(*value == *value);
        EXPECT_TRUE(*value <= *value);
        EXPECT_FALSE(*value != *value);
        EXPECT_FALSE(*value < *value);
    }
    const SharedPtr<IPropertyValue> notANumber = makePropertyValue(std::numeric_limits<float>::quiet_NaN());
    // NaN breaks reflexivity: == is false and != is true.
    EXPECT_FALSE(*notANumber == *notANumber);
    EXPECT_TRUE(*notANumber != *notANumber);

    // Int and long values order by their numbers.
    EXPECT_TRUE(*makePropertyValue(2) < *makePropertyValue(3L));
    EXPECT_FALSE(*makePropertyValue(3) <= *makePropertyValue(2L));
    // Values that cannot be compared at all read as equal when the visited type gives 0.
    EXPECT_TRUE(*makePropertyValue("abc") == *makePropertyValue(7UL));
}

// Visits the value with a fresh hash visitor and returns what it collected.
uint64_t hashOf(const IPropertyValue& value)
{
    PropertyValueHashVisitor visitor;
    value.accept(visitor);
    return visitor.getHash();
}

TEST(PropertyValueHash, ValuesHashByTheirContent)
{
    // Integers hash by their 64-bit value, so int -1 gives all ones, the same as long -1.
    EXPECT_EQ(hashOf(*makePropertyValue(-1)), 0xffffffffffffffffULL);
    EXPECT_EQ(hashOf(*makePropertyValue(-1)), hashOf(*makePropertyValue(-1L)));
    // Bool true hashes like the uint8 value 1.
    EXPECT_EQ(hashOf(*makePropertyValue(true)), hashOf(*makePropertyValue(static_cast<unsigned char>(1))));
    EXPECT_EQ(hashOf(*makePropertyValue(4000000000u)), 4000000000ULL);
    // Floats hash their six-decimal text, so values that round to the same text collide.
    EXPECT_EQ(hashOf(*makePropertyValue(0.1f)), hashOf(*makePropertyValue(0.1000001f))) << "same six-decimal text";
    EXPECT_EQ(hashOf(*makePropertyValue(0.1f)), hashText("0.100000"));
    EXPECT_EQ(hashOf(*makePropertyValue("abc")), std::hash<std::string>{}("abc"));
    // The expected value combines the numerator and denominator as 64-bit integers, by the formula
    // written out here.
    EXPECT_EQ(hashOf(*makePropertyValue(Rational(-2, 3))),
              static_cast<uint64_t>(-2) ^
                  (3 + 0x9e3779b9ULL + (static_cast<uint64_t>(-2) << 6) + (static_cast<uint64_t>(-2) >> 2)));
    // An empty BlobArray hashes to 0, the starting value of the combination.
    EXPECT_EQ(hashOf(*makePropertyValue(BlobArray())), 0u);
    const Blob blobs[] = {bytesOf({1, 2}), Blob()};
    // Each blob's byte hash is folded in order with combineHash, starting from 0. The empty blob
    // contributes hashBytes(nullptr, 0).
    EXPECT_EQ(hashOf(*makePropertyValue(BlobArray(blobs, 2))),
              combineHash(combineHash(0, hashBytes(blobs[0].data(), 2)), hashBytes(nullptr, 0)));
}

TEST(PropertyValueHash, EqualValuesMadeSeparatelyHashAlike)
{
    // Each call makes new value objects, so the loop compares two separate sets of equal values.
    const auto makeAll = [] {
        const uint16_t numbers[] = {1, 2};
        const Blob blobs[] = {bytesOf({1, 2})};
        return std::vector<SharedPtr<IPropertyValue>>{
            makePropertyValue(false),
            makePropertyValue(static_cast<short>(-9)),
            makePropertyValue(9u),
            makePropertyValue(Rational(3, 4)),
            makePropertyValue(-2.5f),
            makePropertyValue("text"),
            makePropertyValue(bytesOf({7})),
            makePropertyValue(BlobArray(blobs, 1)),
            makePropertyValue(floatsOf({1, 2})),
            makePropertyValue(UInt16Array(numbers, 2)),
            makePropertyValue(UUID("fa7d96e2-6d19-11ea-bc55-0242ac130003")),
        };
    };
    const auto first = makeAll();
    const auto second = makeAll();
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i]->getTypeName());
        // Equality is required first, so a hash mismatch is only checked between values that are
        // truly equal.
        ASSERT_TRUE(*first[i] == *second[i]);
        EXPECT_EQ(hashOf(*first[i]), hashOf(*second[i]));
    }
}

TEST(PropertyValueToString, WritesEveryTypesTextForm)
{
    const uint16_t numbers[] = {1, 65535};
    const Blob blobs[] = {bytesOf({0x0a}), bytesOf({0xff, 0x00})};
    const struct {
        SharedPtr<IPropertyValue> value;
        const char* text;
    } cases[] = {
        {makePropertyValue(true), "true"},
        {makePropertyValue(static_cast<signed char>(-5)), "-5"},
        {makePropertyValue(static_cast<unsigned char>(200)), "200"},
        {makePropertyValue(-1234567), "-1234567"},
        {makePropertyValue(18446744073709551615UL), "18446744073709551615"},
        {makePropertyValue(Rational(3, 0)), "3/0"},
        {makePropertyValue(1.5f), "1.500000"},
        {makePropertyValue("a b"), "a b"},
        {makePropertyValue(bytesOf({0xde, 0xad})), "dead"},
        {makePropertyValue(BlobArray(blobs, 2)), "0a ff00"},
        {makePropertyValue(floatsOf({1, -0.5f})), "1.000000 -0.500000"},
        {makePropertyValue(UInt16Array(numbers, 2)), "1 65535"},
        {makePropertyValue(UUID("FA7D96E2-6D19-11EA-BC55-0242AC130003")), "fa7d96e2-6d19-11ea-bc55-0242ac130003"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(propertyValueToString(*c.value, true).c_str(), c.text) << c.value->getTypeName();
    }
    // Bytes 0 to 99 make a blob long enough for the shortened text form.
    std::vector<uint8_t> hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i) {
        hundred[i] = static_cast<uint8_t>(i);
    }
    const SharedPtr<IPropertyValue> longBlob = makePropertyValue(Blob(hundred.data(), hundred.size()));
    EXPECT_STREQ(propertyValueToString(*longBlob, true).c_str(),
                 "000102030405060708090a0b0c0d0e0f..[100]..5455565758595a5b5c5d5e5f60616263");
    // With shortening off, the full form has two hex characters per byte, giving 200 characters.
    EXPECT_EQ(propertyValueToString(*longBlob, false).size(), 200u);
}

} // namespace
} // namespace QuorImageSdk::Metadata
