// The rules of validation on a small schema of the test's own, and the version checks.
#include "ThrownResult.h"
#include "XsdTestSchemas.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchemaImpl.h"
#include "QuorImageSdk/Metadata/VersionCheck.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyCheckConstraintVisitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using Reflect::MetaDescriptor;
using TestSupport::thrownResult;

// r: i (Int 1..10), f (Float), s (String, length 1..4), k (enumeration of two texts),
// b (Bool, optional), a choice of the elements x and y, an optional element o, and an open
// element w that takes anything.
const char* const kSchemaBody = R"(<xs:simpleType name="Short"><xs:restriction base="xs:string">
<xs:minLength value="1"/><xs:maxLength value="4"/></xs:restriction></xs:simpleType>
<xs:complexType name="Item"><xs:sequence><xs:element name="v" type="xs:int"/></xs:sequence></xs:complexType>
<xs:element name="r"><xs:complexType><xs:sequence>
<xs:element name="i"><xs:simpleType><xs:restriction base="xs:int"><xs:minInclusive value="1"/>
<xs:maxInclusive value="10"/></xs:restriction></xs:simpleType></xs:element>
<xs:element name="f" type="xs:float"/>
<xs:element name="s" type="Short"/>
<xs:element name="k"><xs:simpleType><xs:restriction base="xs:token"><xs:enumeration value="one"/>
<xs:enumeration value="two"/></xs:restriction></xs:simpleType></xs:element>
<xs:element name="b" type="xs:boolean" minOccurs="0"/>
<xs:choice><xs:element name="x" type="Item"/><xs:element name="y" type="Item"/></xs:choice>
<xs:element name="o" type="Item" minOccurs="0"/>
<xs:element name="w" minOccurs="0"><xs:complexType><xs:sequence>
<xs:any namespace="##any" minOccurs="0" maxOccurs="unbounded" processContents="lax"/>
</xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element>)";

// Parses kSchemaBody before each test and keeps a pointer to the descriptor of r. Tests may change
// that descriptor, for instance by disabling items, because every test gets its own fixture and
// schema. ASSERT_TRUE in SetUp stops the test when the schema cannot be read.
class Validation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::readSchemaInto(m_schema, TestSupport::wrapSchema(kSchemaBody)).isSuccess());
        m_root = &m_schema.elements.at("r");
    }

    // A valid r.
    static SharedPtr<IMetaElement> makeValid()
    {
        // Sets only the required items: i at 5 inside 1..10, f as float, s of length 2 inside
        // 1..4, k as an enumerated value, and x as the one choice member with an int v; b, o and w
        // are left out.
        SharedPtr<IMetaElement> r = createMetaElement("r");
        r->setPropertyAs("i", 5);
        r->setPropertyAs("f", 0.5f);
        r->setPropertyAs("s", "ab");
        r->setPropertyAs("k", "two");
        r->addSubElement("x")->setPropertyAs("v", 1);
        return r;
    }

    // Strict is the default; lenient checks pass false.
    Result validate(const IMetaElement& element, bool strict = true) const
    {
        return validateMetaElement(element, *m_root, strict);
    }

    Reflect::XsdSchema::Impl m_schema;
    MetaDescriptor* m_root = nullptr;
};

// One table row: a label, a change applied to a valid tree, and the expected code and message,
// with 0 and an empty message meaning success.
struct Case {
    const char* behaviour;
    std::function<void(IMetaElement&)> change;
    int code;
    const char* message;
};

TEST_F(Validation, ViolationsAndTheirMessages)
{
    const std::vector<Case> cases{
        {"valid tree", [](IMetaElement&) {}, 0, ""},
        {"undeclared sub element", [](IMetaElement& r) { r.addSubElement("z"); }, 6,
         "Element 'z' is not allowed in the parent 'r'."},
        {"undeclared property", [](IMetaElement& r) { r.setPropertyAs("z", 1); }, 6,
         "Property 'z' is not allowed for parent 'r'."},
        {"wildcard accepts anything without looking inside",
         [](IMetaElement& r) {
             // Nothing under w is checked: a float under an undeclared name and an x whose v is
             // text, which fails elsewhere, both pass.
             IMetaElement& w = *r.addSubElement("w");
             w.setPropertyAs("any", 1.5f);
             w.addSubElement("x")->setPropertyAs("v", "not an int");
         },
         0, ""},
        {"two members of one choice", [](IMetaElement& r) { r.addSubElement("y")->setPropertyAs("v", 2); }, 6,
         "Element 'y' or others from its substitution group (i.e. choice) occurs more than once in the parent 'r'."},
        {"the other member satisfies the choice",
         [](IMetaElement& r) {
             // Index 0 is x, the only sub element of a valid tree; adding y keeps the choice
             // satisfied.
             r.removeSubElement(size_t(0));
             r.addSubElement("y")->setPropertyAs("v", 2);
         },
         0, ""},
        {"no member of the required choice", [](IMetaElement& r) { r.removeSubElement(size_t(0)); }, 6,
         "Required element 'x' was not found in the parent 'r'."},
        {"a missing required property", [](IMetaElement& r) { r.removeProperty("f"); }, 6,
         "Required property 'f' was not found in the parent 'r'."},
        {"a violation deep inside comes first",
         [](IMetaElement& r) {
             // Both i out of range and a text v inside x are wrong, yet the expected result is the
             // type mismatch in x, not the range violation on the root.
             r.setPropertyAs("i", 99);
             r.getSubElement("x", 0)->setPropertyAs("v", "text");
         },
         6,
         "Property 'v' has type category 'String' which does not match required type category 'Int' in the parent "
         "'x'."},
        {"Int value for a Float property", [](IMetaElement& r) { r.setPropertyAs("f", 1); }, 6,
         "Property 'f' has type category 'Int' which does not match required type category 'Float' in the parent 'r'."},
        {"range minimum passes", [](IMetaElement& r) { r.setPropertyAs("i", 1); }, 0, ""},
        {"range maximum passes", [](IMetaElement& r) { r.setPropertyAs("i", 10L); }, 0, ""},
        {"just above the range", [](IMetaElement& r) { r.setPropertyAs("i", 11); }, 7,
         "Property 'i' does not match its constraints in the parent 'r'. Value must be in [1, 10] range."},
        {"just below the range", [](IMetaElement& r) { r.setPropertyAs("i", 0); }, 7,
         "Property 'i' does not match its constraints in the parent 'r'. Value must be in [1, 10] range."},
        {"empty text below a minimum length", [](IMetaElement& r) { r.setPropertyAs("s", ""); }, 7,
         "Property 's' does not match its constraints in the parent 'r'. Value length must be in [1, 4] range, "
         "while actual length is '0'."},
        {"long text outside an enumeration quotes 64 characters",
         [](IMetaElement& r) { r.setPropertyAs("k", std::string(100, 'q').c_str()); }, 7,
         "Property 'k' does not match its constraints in the parent 'r'. Value "
         "'qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq' is not among enum constraint allowed "
         "values."},
    };
    // Every case starts from makeValid, so each row shows the effect of its one change alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> r = makeValid();
        c.change(*r);
        const Result result = validate(*r);
        // In this table, code 6 marks structure and type category mismatches and code 7 marks
        // constraint violations.
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_STREQ(result.getMessage(), c.message);
    }
}

TEST_F(Validation, DisabledItemsFailOnlyWhenPresent)
{
    // Disabled items still pass while absent; only their presence fails.
    m_root->disableSubDescriptor("b", false);
    m_root->disableSubDescriptor("o", false);
    SharedPtr<IMetaElement> r = makeValid();
    EXPECT_TRUE(validate(*r).isSuccess());

    r->setPropertyAs("b", true);
    EXPECT_STREQ(validate(*r).getMessage(),
                 "Property 'b' occurred but has been explicitly disabled in the parent 'r'.");
    r->removeProperty("b");
    r->addSubElement("o")->setPropertyAs("v", 1);
    EXPECT_STREQ(validate(*r).getMessage(), "Element 'o' occurred but has been explicitly disabled in the parent 'r'.");
    // In lenient mode the optional o is not checked, so its being disabled goes unreported.
    EXPECT_TRUE(validate(*r, false).isSuccess()) << "without strict, optional items are not checked";
}

TEST_F(Validation, LenientModeStillChecksInsideOptionalElements)
{
    SharedPtr<IMetaElement> r = makeValid();
    // b is declared boolean, so a float is the wrong type, but b is optional.
    r->setPropertyAs("b", 3.0f);
    r->addSubElement("o")->setPropertyAs("v", "text");
    // Lenient mode still descends into the optional o present in the tree and reports its text v.
    const Result result = validate(*r, false);
    EXPECT_STREQ(
        result.getMessage(),
        "Property 'v' has type category 'String' which does not match required type category 'Int' in the parent 'o'.");
    r->removeSubElement("o", 0);
    EXPECT_TRUE(validate(*r, false).isSuccess()) << "the optional property of the wrong type is not looked at";
    // With o gone, only strict mode looks at the optional b and reports its wrong type with code
    // 6.
    EXPECT_EQ(validate(*r, true).getCode(), 6);
}

TEST_F(Validation, PropertyMeetingAnElementDescriptorThrows)
{
    SharedPtr<IMetaElement> r = makeValid();
    r->removeSubElement(size_t(0));
    r->setPropertyAs("x", 1);
    // x is declared as an element but set here as a property; validation throws this Result
    // instead of returning it.
    EXPECT_EQ(thrownResult([&] { validate(*r); }), Result(7, "Unexpected type category: 0."));
}

// The visitor wraps the value; the descriptor hands its constraint to the visitor, and only after
// that call does getResult hold the outcome.
Result checkAgainst(const MetaDescriptor& descriptor, const SharedPtr<IPropertyValue>& value)
{
    Visitors::PropertyCheckConstraintVisitor check(*value);
    descriptor.acceptConstraintVisitor(check);
    return check.getResult();
}

TEST(PropertyCheckConstraintVisitor, ValuesThatCannotBeCompared)
{
    MetaDescriptor range("range");
    range.setConstraint(Reflect::NumericRangeConstraint(makePropertyValue(1), makePropertyValue(10)));
    MetaDescriptor enumeration("enumeration");
    enumeration.setConstraint(Reflect::EnumConstraint({makePropertyValue("a"), makePropertyValue("b")}));
    MetaDescriptor empty("empty");
    empty.setConstraint(Reflect::EnumConstraint({}));
    MetaDescriptor length("length");
    length.setConstraint(Reflect::LengthConstraint(1, 4));
    // A descriptor with no constraint accepts any value.
    MetaDescriptor none("none");

    struct Row {
        const char* behaviour;
        const MetaDescriptor* descriptor;
        SharedPtr<IPropertyValue> value;
        int code;
        const char* message;
    };
    // A value of a kind the constraint cannot compare fails with 6, while a comparable value out
    // of range fails with 7: a UUID has length 16, outside 1..4, but a Bool has no length at all.
    const std::vector<Row> rows{
        {"text against a numeric range", &range, makePropertyValue("5"), 6,
         "Value does not match numeric constraint type."},
        {"number against texts", &enumeration, makePropertyValue(5), 6, "Value does not match enum constraint type."},
        {"any value against an empty enumeration", &empty, makePropertyValue("a"), 6,
         "Value does not match enum constraint type."},
        {"Bool against a length", &length, makePropertyValue(true), 6,
         "Value type is not compatible to the length constraint."},
        {"UUID has length 16", &length, makePropertyValue(Types::UUID()), 7,
         "Value length must be in [1, 4] range, while actual length is '16'."},
        {"no constraint", &none, makePropertyValue(true), 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.behaviour);
        const Result result = checkAgainst(*row.descriptor, row.value);
        EXPECT_EQ(result.getCode(), row.code);
        EXPECT_STREQ(result.getMessage(), row.message);
    }
}

TEST(VersionCheck, ParseVersion)
{
    struct Row {
        const char* text;
        bool ok;
        int major;
        int minor;
    };
    // Leading spaces, a '+', and anything after the second dot are accepted; only major and minor
    // are read. A missing second dot, a minus sign, commas, an empty major, and 2147483648, one
    // past the largest 32-bit int, all fail.
    const Row rows[] = {{"5.4.1", true, 5, 4},           {"5.4.", true, 5, 4},   {" 5 . 4 .x", true, 5, 4},
                        {"+5.4.0", true, 5, 4},          {"5.4", false, 0, 0},   {"-1.4.0", false, 0, 0},
                        {"5.-4.0", false, 0, 0},         {"5,4,0", false, 0, 0}, {".4.0", false, 0, 0},
                        {"2147483648.0.0", false, 0, 0}, {"", false, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // -7 is a sentinel: after a failed parse it must remain, proving the out value is written
        // only on success.
        MajorMinorVersion version{-7, -7};
        const Result result = parseVersion(row.text, version);
        EXPECT_EQ(result.isSuccess(), row.ok);
        if (row.ok) {
            EXPECT_EQ(version.major, row.major);
            EXPECT_EQ(version.minor, row.minor);
        } else {
            EXPECT_EQ(result.getCode(), 6);
            EXPECT_EQ(std::string(result.getMessage()),
                      "Could not parse major or minor version number from string '" + std::string(row.text) + "'.");
            EXPECT_EQ(version.major, -7) << "out stays untouched";
        }
    }
}

TEST(VersionCheck, CheckMinimumVersion)
{
    // Only major and minor are compared, so 5.4.1 meets 5.4.9 because 5.4 equals 5.4.
    EXPECT_TRUE(checkMinimumVersion("5.4.1", "5.4.9").isSuccess()) << "the third number does not count";
    // Major decides first: 6 beats 5 although 0 is below 9.
    EXPECT_TRUE(checkMinimumVersion("6.0.0", "5.9.9").isSuccess());
    const Result older = checkMinimumVersion("5.4.1", "5.5.0");
    // Code 10 marks a version older than the minimum, unlike code 6 for text that cannot be
    // parsed.
    EXPECT_EQ(older.getCode(), 10);
    EXPECT_STREQ(older.getMessage(), "Current version '5.4.1' smaller than the minimum required version '5.5.0'.");
    const Result unreadable = checkMinimumVersion("5.4.1", "five");
    EXPECT_EQ(unreadable.getCode(), 6);
    EXPECT_STREQ(unreadable.getMessage(), "Could not parse major or minor version number from string 'five'.");
}

} // namespace
} // namespace QuorImageSdk::Metadata
