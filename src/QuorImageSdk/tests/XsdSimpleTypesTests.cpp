/*
 * Checks the XSD simple-type layer: the fixed tables that map fundamental and predefined type
 * names to descriptors with a shape and a constraint, the parsing of value text against a type,
 * and the reading of simpleType restrictions whose facets narrow or replace the base's constraint.
 * Each test compares the renderings from describeShape, describeConstraint and describeValue with
 * expected strings. Failures are compared as the Result a thrown error carries, with its code and
 * a message that names the source line. Restriction cases read a whole schema text into a fresh
 * XsdSchema::Impl and then look up the resulting type.
 */
#include "DescriptorShape.h"
#include "ThrownResult.h"
#include "XsdTestSchemas.h"

#include "QuorImageSdk/Metadata/Reflect/detail/XsdSimpleTypes.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {
namespace {

using TestSupport::describeConstraint;
using TestSupport::describeShape;
using TestSupport::describeValue;
using TestSupport::thrownResult;

// One expected row: the name to look up and the renderings its shape and constraint must give.
struct TypeRow {
    const char* name;
    const char* shape;
    const char* constraint;
};

// The line argument of findFundamentalType only shows up when the lookup throws. The table shows
// that integer and its signed variants get 32-bit signed bounds, while positiveInteger and
// nonNegativeInteger get unsigned 32-bit ones.
TEST(XsdSimpleTypes, FundamentalTypeTable)
{
    const std::vector<TypeRow> rows{
        {"boolean", "item:4", "none"},
        {"string", "item:5", "length(0..max)"},
        {"token", "item:5", "length(0..max)"},
        {"hexBinary", "item:6", "length(0..max)"},
        {"byte", "item:1", "range(i8:-128..i8:127)"},
        {"unsignedByte", "item:1", "range(u8:0..u8:255)"},
        {"short", "item:1", "range(i16:-32768..i16:32767)"},
        {"unsignedShort", "item:1", "range(u16:0..u16:65535)"},
        {"int", "item:1", "range(i32:-2147483648..i32:2147483647)"},
        {"unsignedInt", "item:1", "range(u32:0..u32:4294967295)"},
        {"long", "item:1", "range(i64:-9223372036854775808..i64:9223372036854775807)"},
        {"unsignedLong", "item:1", "range(u64:0..u64:18446744073709551615)"},
        {"integer", "item:1", "range(i32:-2147483648..i32:2147483647)"},
        {"negativeInteger", "item:1", "range(i32:-2147483648..i32:-1)"},
        {"nonPositiveInteger", "item:1", "range(i32:-2147483648..i32:0)"},
        {"positiveInteger", "item:1", "range(u32:1..u32:4294967295)"},
        {"nonNegativeInteger", "item:1", "range(u32:0..u32:4294967295)"},
        {"float", "item:2", "range(f:-3.40282347e+38..f:3.40282347e+38)"},
    };
    for (const TypeRow& row : rows) {
        // The lookup returns a reference, not a pointer; unknown names throw instead, as the next
        // test shows.
        const MetaDescriptor& type = findFundamentalType(row.name, 1);
        EXPECT_EQ(describeShape(type), row.shape) << row.name;
        EXPECT_EQ(describeConstraint(type), row.constraint) << row.name;
    }
}

TEST(XsdSimpleTypes, UnknownFundamentalTypesFailWithTheirLine)
{
    // Names that differ from a supported one only by case, or by one missing or extra letter, are
    // refused, so matching is exact.
    for (const char* name : {"double", "decimal", "dateTime", "Int", "in", "integers"}) {
        const std::string message = "Unsupported XSD fundamental type '" + std::string(name) + " (line 7).";
        // thrownResult runs the lambda and returns the Result it throws, so both the code and the
        // message are compared.
        EXPECT_EQ(thrownResult([&] { findFundamentalType(name, 7); }), Result(6, message.c_str())) << name;
    }
}

// Unlike the fundamental lookup, findPredefinedSimpleType takes no line and reports an unknown
// name by returning null, which the second loop checks for near-miss names and an empty one.
TEST(XsdSimpleTypes, PredefinedSimpleTypeTable)
{
    const std::vector<TypeRow> rows{
        {"Rational", "item:3", "range(r:-2147483648/1..r:2147483647/1)"},
        {"UUID", "item:10", "length(0..max)"},
        {"FloatArray", "item:8", "length(0..max)"},
        {"BlobArray", "item:7", "length(0..max)"},
        {"UInt16Array", "item:9", "length(0..max)"},
    };
    for (const TypeRow& row : rows) {
        const MetaDescriptor* type = findPredefinedSimpleType(row.name);
        ASSERT_NE(type, nullptr) << row.name;
        EXPECT_EQ(describeShape(*type), row.shape) << row.name;
        EXPECT_EQ(describeConstraint(*type), row.constraint) << row.name;
    }
    for (const char* name : {"floatArray", "Float", "UUIDs", "uuid", ""}) {
        EXPECT_EQ(findPredefinedSimpleType(name), nullptr) << name;
    }
}

// Values take the category of the type rather than its width: a byte comes back as i64, and token
// text keeps its leading, inner and trailing spaces.
TEST(XsdSimpleTypes, SimpleValuesTakeTheTypeCategory)
{
    EXPECT_EQ(describeValue(parseSimpleValue("42", findFundamentalType("byte", 1), 1).get()), "i64:42");
    EXPECT_EQ(describeValue(parseSimpleValue("-0.5", findFundamentalType("float", 1), 1).get()), "f:-0.5");
    EXPECT_EQ(describeValue(parseSimpleValue("true", findFundamentalType("boolean", 1), 1).get()), "b:true");
    EXPECT_EQ(describeValue(parseSimpleValue(" a b ", findFundamentalType("token", 1), 1).get()), "s: a b ");
}

// Text that fails the type's syntax, such as a fraction for long, and text given to a plain
// element descriptor both throw the same message with the text and the line. Only the code
// differs: 6 for the former, 7 for the latter.
TEST(XsdSimpleTypes, RejectedValueTextsNameTextAndLine)
{
    struct Row {
        const char* text;
        const MetaDescriptor& type;
        int code;
    };
    // A descriptor built only from a tag, which parseSimpleValue refuses with its own code.
    const MetaDescriptor element("element");
    const std::vector<Row> rows{
        {"abc", findFundamentalType("int", 1), 6},
        {"1.5", findFundamentalType("long", 1), 6},
        {"maybe", findFundamentalType("boolean", 1), 6},
        {"x", element, 7},
    };
    for (const Row& row : rows) {
        const std::string message = "Failed to parse XML simple value '" + std::string(row.text) + "' (line 12).";
        EXPECT_EQ(thrownResult([&] { parseSimpleValue(row.text, row.type, 12); }), Result(row.code, message.c_str()))
            << row.text;
    }
}

// A restriction named "T" of the base on line 2; its facets start on line 3, one a line.
std::string restrictionSchema(const char* base, const std::vector<std::string>& facets)
{
    std::string body = "<xs:simpleType name=\"T\"><xs:restriction base=\"xs:" + std::string(base) + "\">";
    for (const std::string& facet : facets) {
        body += "\n" + facet;
    }
    return TestSupport::wrapSchema(body + "\n</xs:restriction></xs:simpleType>");
}

// Success rows carry a constraint and failure rows carry a null constraint with a code and a
// message; behaviour labels the row in test output.
struct FacetCase {
    const char* behaviour;
    const char* base;
    std::vector<std::string> facets;
    const char* constraint; // when the restriction is read
    int code;               // otherwise
    const char* message;
};

// A given bound replaces the base's bound and renders as i64, while a missing bound keeps the
// base's typed one: unsignedInt with maxInclusive 100 gives u32:0..i64:100. A later facet of the
// same kind replaces the earlier one. Enumerations keep order and duplicates, take the base's
// value category and drop length facets. An exact length wins over maxLength. Mixing a range with
// an enumeration or a length fails on the second facet's line.
TEST(XsdSimpleTypes, RestrictionFacets)
{
    const std::vector<FacetCase> cases{
        {"no facets keep the base range", "int", {}, "range(i32:-2147483648..i32:2147483647)", 0, ""},
        {"no facets keep the base length", "hexBinary", {}, "length(0..max)", 0, ""},
        {"missing lower bound is the base's",
         "unsignedInt",
         {"<xs:maxInclusive value=\"100\"/>"},
         "range(u32:0..i64:100)",
         0,
         ""},
        {"both bounds",
         "short",
         {"<xs:minInclusive value=\"-5\"/>", "<xs:maxInclusive value=\"5\"/>"},
         "range(i64:-5..i64:5)",
         0,
         ""},
        {"repeated bound replaces",
         "int",
         {"<xs:maxInclusive value=\"1\"/>", "<xs:maxInclusive value=\"2\"/>"},
         "range(i32:-2147483648..i64:2)",
         0,
         ""},
        {"float lower bound", "float", {"<xs:minInclusive value=\"0\"/>"}, "range(f:0..f:3.40282347e+38)", 0, ""},
        {"token enumeration holds texts in order",
         "token",
         {"<xs:enumeration value=\"b\"/>", "<xs:enumeration value=\"a\"/>", "<xs:enumeration value=\"b\"/>"},
         "enum(s:b,s:a,s:b)",
         0,
         ""},
        {"int enumeration holds Int values",
         "int",
         {"<xs:enumeration value=\"1\"/>", "<xs:enumeration value=\"2\"/>"},
         "enum(i64:1,i64:2)",
         0,
         ""},
        {"enumeration drops length facets",
         "string",
         {"<xs:enumeration value=\"a\"/>", "<xs:maxLength value=\"3\"/>"},
         "enum(s:a)",
         0,
         ""},
        {"exact length overrides",
         "string",
         {"<xs:length value=\"4\"/>", "<xs:maxLength value=\"10\"/>"},
         "length(4..4)",
         0,
         ""},
        {"length range",
         "hexBinary",
         {"<xs:minLength value=\"1\"/>", "<xs:maxLength value=\"16\"/>"},
         "length(1..16)",
         0,
         ""},
        {"only a maximum length", "string", {"<xs:maxLength value=\"1023\"/>"}, "length(0..1023)", 0, ""},
        {"range on a base without range",
         "string",
         {"<xs:minInclusive value=\"1\"/>"},
         nullptr,
         1,
         "Meta descriptor for tag 'item' does not have 'N12QuorImageSdk8Metadata7Reflect23INumericRangeConstraintE' "
         "constraint."},
        {"range then enumeration",
         "int",
         {"<xs:minInclusive value=\"1\"/>", "<xs:enumeration value=\"2\"/>"},
         nullptr,
         6,
         "Unexpected mix of simpleType restrictions (line 4)."},
        {"length then range",
         "int",
         {"<xs:length value=\"1\"/>", "<xs:maxInclusive value=\"2\"/>"},
         nullptr,
         6,
         "Unexpected mix of simpleType restrictions (line 4)."},
        {"annotation is not a facet",
         "int",
         {"<xs:annotation/>"},
         nullptr,
         10,
         "Unrecognized simpleType restriction facet 'annotation(line 3)."},
        {"pattern is not supported",
         "string",
         {"<xs:pattern value=\"[a-z]*\"/>"},
         nullptr,
         10,
         "Unrecognized simpleType restriction facet 'pattern(line 3)."},
        {"exclusive bounds are not supported",
         "int",
         {"<xs:minExclusive value=\"0\"/>"},
         nullptr,
         10,
         "Unrecognized simpleType restriction facet 'minExclusive(line 3)."},
        {"facet without value",
         "int",
         {"<xs:maxInclusive/>"},
         nullptr,
         6,
         "Restriction facet must have 'value' attribute (line 3)."},
        {"bound outside the value syntax",
         "int",
         {"<xs:maxInclusive\n value=\"ten\"/>"},
         nullptr,
         6,
         "Failed to parse XML simple value 'ten' (line 4)."},
        {"negative length",
         "string",
         {"<xs:minLength value=\"-1\"/>"},
         nullptr,
         1,
         "Property cannot be casted to 'm'."},
        {"length beyond 64 bits",
         "string",
         {"<xs:maxLength value=\"99999999999999999999\"/>"},
         nullptr,
         6,
         "Failed to parse XML simple value '99999999999999999999' (line 3)."},
    };
    for (const FacetCase& c : cases) {
        // A fresh schema per case, so a T read in one case cannot answer the lookup in the next.
        XsdSchema::Impl schema;
        const Result result = TestSupport::readSchemaInto(schema, restrictionSchema(c.base, c.facets));
        if (c.constraint) {
            ASSERT_TRUE(result.isSuccess()) << c.behaviour << ": " << result.getMessage();
            const MetaDescriptor& type = schema.types.at("T");
            // The restricted type takes the simpleType's name, so it renders under that name
            // instead of item, as in Smaller:1 below.
            EXPECT_STREQ(type.getName(), "T") << c.behaviour;
            EXPECT_EQ(describeConstraint(type), c.constraint) << c.behaviour;
        } else {
            EXPECT_EQ(result.getCode(), c.code) << c.behaviour;
            EXPECT_STREQ(result.getMessage(), c.message) << c.behaviour;
        }
    }
}

// A restriction may use a schema type as its base. Smaller inherits Small's upper bound 10 and
// adds its own lower bound 1. Small still renders u8:0..i64:10 afterwards, so restricting it left
// its descriptor unchanged.
TEST(XsdSimpleTypes, RestrictionOfANamedTypeNarrowsItsRange)
{
    XsdSchema::Impl schema;
    const Result result = TestSupport::readSchemaInto(schema, TestSupport::wrapSchema(R"(
<xs:simpleType name="Small"><xs:restriction base="xs:unsignedByte"><xs:maxInclusive value="10"/></xs:restriction></xs:simpleType>
<xs:simpleType name="Smaller"><xs:restriction base="Small"><xs:minInclusive value="1"/></xs:restriction></xs:simpleType>)"));
    ASSERT_TRUE(result.isSuccess()) << result.getMessage();
    EXPECT_EQ(describeShape(schema.types.at("Smaller")), "Smaller:1");
    EXPECT_EQ(describeConstraint(schema.types.at("Smaller")), "range(i64:1..i64:10)");
    EXPECT_EQ(describeConstraint(schema.types.at("Small")), "range(u8:0..i64:10)");
}

} // namespace
} // namespace QuorImageSdk::Metadata::Reflect
