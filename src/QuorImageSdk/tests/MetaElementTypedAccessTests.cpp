/*
 * Exercises typed reads and writes on a meta element named "colorSpace". getRequiredPropertyAs
 * throws a Result with an exact message when a key is missing or its stored value cannot convert,
 * while getPropertyAs returns false and leaves its out argument untouched. messageThrownBy runs a
 * call and returns the thrown message, also checking the result code. Later tests check widening
 * from an unsigned 8-bit value, that text is copied on set but viewed in place on read, and that
 * arrays share their storage.
 */
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata {
namespace {

using namespace QuorImageSdk::Types;

// The message of the Result that call throws; empty when it throws none.
std::string messageThrownBy(const std::function<void()>& call)
{
    // Only a Result is caught here; any other exception type propagates out of the helper.
    try {
        call();
    } catch (const Result& result) {
        // Every thrown Result checked through this helper must carry the unknown-error code,
        // whatever its message.
        EXPECT_EQ(result.getCode(), ResultCodeUnknownError);
        return result.getMessage();
    }
    // An empty string means nothing was thrown, so comparing it with an expected message then
    // fails.
    return std::string();
}

class MetaElementTypedAccess : public ::testing::Test {
protected:
    // Each TEST_F builds a new fixture, so properties set in one test never carry into another.
    SharedPtr<IMetaElement> element = createMetaElement("colorSpace");
};

TEST_F(MetaElementTypedAccess, AMissingKeyThrowsAndReadsAsAbsent)
{
    EXPECT_EQ(messageThrownBy([&] { element->getRequiredPropertyAs<int>("gamma"); }),
              "Element 'colorSpace' doesn't have 'gamma' property value set.");
    // 42 is a sentinel: it still being 42 after the failed read shows the out argument is written
    // only on success.
    int out = 42;
    EXPECT_FALSE(element->getPropertyAs("gamma", out));
    EXPECT_EQ(out, 42);
}

TEST_F(MetaElementTypedAccess, AFloatDoesNotReadAsInt)
{
    element->setPropertyAs("gain", 1.5f);
    EXPECT_EQ(messageThrownBy([&] { element->getRequiredPropertyAs<int>("gain"); }),
              "Element's 'colorSpace' property 'gain' cannot be casted to 'i'.");
    int out = 42;
    EXPECT_FALSE(element->getPropertyAs("gain", out));
    EXPECT_EQ(out, 42);
    // The failed reads neither add nor remove a property, so the count stays at the one set above.
    EXPECT_EQ(element->getPropertyCount(), 1u);
}

TEST_F(MetaElementTypedAccess, EveryReadTypeIsNamedByItsFixedName)
{
    element->setProperty("f", makePropertyValue(0.5f));
    element->setProperty("t", makePropertyValue("text"));
    element->setProperty("n", makePropertyValue(-1));
    element->setProperty("b", makePropertyValue(true));
    const float floats[] = {1.0f, 2.0f};
    element->setProperty("fa", makePropertyValue(FloatArray(floats, 2)));
    const uint8_t bytes[] = {1, 2};
    element->setProperty("blob", makePropertyValue(Blob(bytes, 2)));

    struct Case {
        const char* key;
        std::function<void(const IMetaElement&, const char*)> read;
        const char* typeName;
    };
    // Each case reads a key whose stored type differs from the requested one, for example the text
    // "t" read as int, and pairs it with the exact type name text the message must end with.
    const Case cases[] = {
        {"t", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<int>(k); }, "i"},
        {"n", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<unsigned int>(k); }, "j"},
        {"n", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<unsigned long>(k); }, "m"},
        {"b", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<float>(k); }, "f"},
        {"t", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<bool>(k); }, "b"},
        {"n", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<std::string>(k); },
         "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"},
        {"f", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<std::string_view>(k); },
         "St17basic_string_viewIcSt11char_traitsIcEE"},
        {"fa", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<UInt16Array>(k); },
         "N12QuorImageSdk5Types11UInt16ArrayE"},
        {"blob", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<FloatArray>(k); },
         "N12QuorImageSdk5Types10FloatArrayE"},
        {"t", [](const IMetaElement& e, const char* k) { e.getRequiredPropertyAs<Blob>(k); },
         "N12QuorImageSdk5Types4BlobE"},
    };
    for (const Case& c : cases) {
        // The same keys repeat across cases, so the type name labels which case failed.
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(messageThrownBy([&] { c.read(*element, c.key); }), "Element's 'colorSpace' property '" +
                                                                         std::string(c.key) +
                                                                         "' cannot be casted to '" + c.typeName + "'.");
    }
}

TEST_F(MetaElementTypedAccess, AnUnsigned8BitValueReadsAsEveryNumberAndBoolDoesNotReadAsFloat)
{
    // 200 fits an unsigned 8-bit value, and reading it as int still gives 200, not a negative
    // number.
    element->setPropertyAs("level", static_cast<unsigned char>(200));
    EXPECT_EQ(element->getRequiredPropertyAs<unsigned int>("level"), 200u);
    EXPECT_EQ(element->getRequiredPropertyAs<int>("level"), 200);
    EXPECT_EQ(element->getRequiredPropertyAs<unsigned long>("level"), 200u);
    EXPECT_EQ(element->getRequiredPropertyAs<float>("level"), 200.0f);
    // A nonzero value such as 200 reads as true.
    EXPECT_TRUE(element->getRequiredPropertyAs<bool>("level"));

    // The stored value is an unsigned 8-bit integer.
    struct Uint8Reader final : NullPropertyValueVisitor {
        // -1 stays only if accept never calls the uint8_t overload, the one overload this reader
        // replaces.
        int value = -1;
        void visit(uint8_t v) override { value = v; }
    } reader;
    element->getProperty("level")->accept(reader);
    EXPECT_EQ(reader.value, 200);

    element->setPropertyAs("flag", true);
    float out = 7.0f;
    // Bool does not convert to float, yet it converts to int as 1, so numeric conversions from
    // bool differ by target type.
    EXPECT_FALSE(element->getPropertyAs("flag", out));
    EXPECT_EQ(out, 7.0f);
    EXPECT_EQ(element->getRequiredPropertyAs<int>("flag"), 1);
}

TEST_F(MetaElementTypedAccess, TextIsCopiedOnSetAndViewedOnRead)
{
    char buffer[] = "Rec709";
    element->setPropertyAs("primaries", static_cast<const char*>(buffer));
    // Changing the source buffer after the set shows the element kept its own copy of the text.
    buffer[0] = 'X';
    EXPECT_EQ(element->getRequiredPropertyAs<std::string>("primaries"), "Rec709");
    const std::string_view view = element->getRequiredPropertyAs<std::string_view>("primaries");
    EXPECT_EQ(view, "Rec709");
    std::string_view out;
    ASSERT_TRUE(element->getPropertyAs("primaries", out));
    // Both views point at the same bytes, so a string_view read refers to the stored text rather
    // than a fresh copy.
    EXPECT_EQ(out.data(), view.data());

    // Setting an existing key replaces its value; the count stays at 1.
    element->setPropertyAs("primaries", "P3");
    EXPECT_EQ(element->getPropertyCount(), 1u);
    std::string text;
    ASSERT_TRUE(element->getPropertyAs("primaries", text));
    EXPECT_EQ(text, "P3");
}

TEST_F(MetaElementTypedAccess, ArraysShareTheStoredData)
{
    uint16_t* values = nullptr;
    // The test relies on this constructor pointing values at the array's own storage of 3
    // elements.
    const UInt16Array table(3, values);
    values[1] = 17;
    element->setProperty("lut", makePropertyValue(table));
    const UInt16Array read = element->getRequiredPropertyAs<UInt16Array>("lut");
    // Equal data pointers show the stored value shares the caller's storage rather than copying
    // it.
    EXPECT_EQ(read.data(), table.data());
    EXPECT_EQ(read.data()[1], 17);
}

} // namespace
} // namespace QuorImageSdk::Metadata
