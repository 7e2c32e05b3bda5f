/*
 * Checks that each type makePropertyValue stores reports its category, type name and interface id,
 * and calls exactly one visitor slot. A recording visitor notes which slot was called and what
 * characters were passed. Further tests check that text is copied at its full length and that
 * Blob-based values and SharedPtr handles share storage.
 */
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata {
namespace {

using namespace QuorImageSdk::Types;

// Records which visitor slot a value called and, for text, what it handed over.
class SlotRecorder final : public IPropertyValueVisitor {
public:
    // A value of -1 means no visit has happened yet.
    int slot = -1;
    // Counts visits, so the test can require exactly one per accept.
    int calls = 0;
    // Set only by the text visit. It holds the pointer and length the value handed over.
    const char* chars = nullptr;
    size_t length = 0;

    // Slots are numbered 0 to 16 in declaration order. KindCase::slot refers to these numbers.
    void visit(bool) override { record(0); }
    void visit(int8_t) override { record(1); }
    void visit(uint8_t) override { record(2); }
    void visit(int16_t) override { record(3); }
    void visit(uint16_t) override { record(4); }
    void visit(int32_t) override { record(5); }
    void visit(uint32_t) override { record(6); }
    void visit(int64_t) override { record(7); }
    void visit(uint64_t) override { record(8); }
    void visit(const Rational&) override { record(9); }
    void visit(float) override { record(10); }
    void visit(const char* c, size_t n) override
    {
        record(11);
        chars = c;
        length = n;
    }
    void visit(const Blob&) override { record(12); }
    void visit(const BlobArray&) override { record(13); }
    void visit(const FloatArray&) override { record(14); }
    void visit(const UInt16Array&) override { record(15); }
    void visit(const UUID&) override { record(16); }

private:
    // Keeps the latest slot, so after several accepts only the most recent one is seen.
    void record(int s)
    {
        slot = s;
        ++calls;
    }
};

// One stored type with the category number, type name and visitor slot it must report.
struct KindCase {
    const char* name;
    SharedPtr<IPropertyValue> value;
    int category;
    const char* typeName;
    int slot;
};

// Every integer width reports category 1 and the name "Int" but keeps its own slot. Both text
// forms share slot 11.
TEST(PropertyValue, EachStoredTypeReportsItsCategoryNameAndVisitorSlot)
{
    const float floats[] = {1.0f};
    const uint16_t numbers[] = {1};
    const uint8_t bytes[] = {1};
    const KindCase cases[] = {
        {"bool", makePropertyValue(true), 4, "Bool", 0},
        {"signed char", makePropertyValue(static_cast<signed char>(-1)), 1, "Int", 1},
        {"unsigned char", makePropertyValue(static_cast<unsigned char>(1)), 1, "Int", 2},
        {"short", makePropertyValue(static_cast<short>(-1)), 1, "Int", 3},
        {"unsigned short", makePropertyValue(static_cast<unsigned short>(1)), 1, "Int", 4},
        {"int", makePropertyValue(-1), 1, "Int", 5},
        {"unsigned int", makePropertyValue(1u), 1, "Int", 6},
        {"long", makePropertyValue(-1L), 1, "Int", 7},
        {"unsigned long", makePropertyValue(1UL), 1, "Int", 8},
        {"Rational", makePropertyValue(Rational(1, 2)), 3, "Rational", 9},
        {"float", makePropertyValue(1.0f), 2, "Float", 10},
        {"text", makePropertyValue("abc"), 5, "String", 11},
        {"text view", makePropertyValue(std::string_view("abc")), 5, "String", 11},
        {"Blob", makePropertyValue(Blob(bytes, 1)), 6, "Blob", 12},
        {"BlobArray", makePropertyValue(BlobArray()), 7, "BlobArray", 13},
        {"FloatArray", makePropertyValue(FloatArray(floats, 1)), 8, "FloatArray", 14},
        {"UInt16Array", makePropertyValue(UInt16Array(numbers, 1)), 9, "UInt16Array", 15},
        {"UUID", makePropertyValue(UUID()), 10, "UUID", 16},
    };
    // Every value, whatever its type, must report this same interface id.
    const UUID defaultId("fffa5b46-3f06-4411-b4de-73e24992917a");
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value->getTypeCategory(), c.category);
        EXPECT_STREQ(c.value->getTypeName(), c.typeName);
        EXPECT_EQ(c.value->getInterfaceId(), defaultId);
        SlotRecorder recorder;
        c.value->accept(recorder);
        EXPECT_EQ(recorder.slot, c.slot);
        EXPECT_EQ(recorder.calls, 1);
        // The ignoring visitor must take every kind without effect. It only has to complete.
        NullPropertyValueVisitor ignoring;
        c.value->accept(ignoring);
    }
}

TEST(PropertyValue, TextIsCopiedWithItsFullLength)
{
    // The zero byte in the middle shows whether length or zero termination decides how much text
    // is stored.
    std::string source("a\0b", 3);
    const SharedPtr<IPropertyValue> counted = makePropertyValue(std::string_view(source));
    const SharedPtr<IPropertyValue> terminated = makePropertyValue(source.c_str());
    const SharedPtr<IPropertyValue> null = makePropertyValue(static_cast<const char*>(nullptr));
    // Overwriting the source after the values are made shows that they hold their own copies.
    source.assign("zzz");

    SlotRecorder recorder;
    counted->accept(recorder);
    EXPECT_EQ(std::string(recorder.chars, recorder.length), std::string("a\0b", 3)) << "a copy, zero byte kept";
    terminated->accept(recorder);
    // Through c_str the text ends at the embedded zero, so only "a" is stored.
    EXPECT_EQ(std::string(recorder.chars, recorder.length), "a");
    null->accept(recorder);
    // A null pointer gives an empty text that is still a String value.
    EXPECT_EQ(recorder.length, 0u);
    EXPECT_EQ(null->getTypeCategory(), PropertyTypeCategoryString);
}

TEST(PropertyValue, HandleValuesShareTheirStorage)
{
    uint8_t* bytes = nullptr;
    // This constructor hands back in bytes a pointer to the Blob's writable storage of 2 bytes.
    const Blob blob(2, bytes);
    const SharedPtr<IPropertyValue> value = makePropertyValue(blob);
    bytes[1] = 0x7f;
    // The byte written after the value was made appears in its text, so the value refers to the
    // same storage.
    EXPECT_STREQ(propertyValueToString(*value, false).c_str(), "007f") << "the value shows later writes";

    const SharedPtr<IPropertyValue> copy = value;
    // Copying the SharedPtr gives a second handle to one object; no second value is made.
    EXPECT_EQ(copy.get(), value.get()) << "handles share one value object";
}

} // namespace
} // namespace QuorImageSdk::Metadata
