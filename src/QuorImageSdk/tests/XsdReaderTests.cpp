/*
 * Tests the XSD reader that turns schema text into maps of element and type descriptor trees in
 * XsdSchema::Impl, and the XsdSchema class built over it. Texts go through readSchemaInto, most of
 * them wrapped by wrapSchema. Each read ends either in a Result whose code and message are
 * checked, or in trees rendered as compact text by describeDescriptors and describeConstraint. The
 * tests cover refused constructs and the lines they report, the descriptor budget against types
 * that copy each other, and the shapes made from elements, lists, extensions, choices and groups.
 * They also cover namespace and prefix declarations, and XsdSchema's lookups and length handling.
 */
#include "DescriptorShape.h"
#include "ThrownResult.h"
#include "XsdTestSchemas.h"

#include "QuorImageSdk/Metadata/Reflect/detail/XsdReader.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"
#include "QuorImageSdk/Types/Result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {
namespace {

using TestSupport::describeConstraint;
using TestSupport::describeDescriptors;
using TestSupport::describeShape;
using TestSupport::readSchemaInto;
using TestSupport::thrownResult;
using TestSupport::wrapSchema;

const std::string kRootOpen = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";

// One refused text, with the Result code and exact message that readSchemaInto must give for it.
struct FailureCase {
    const char* behaviour;
    std::string text;
    int code;
    const char* message;
};

// Every body starts on line 2 (wrapSchema); texts with their own root say so.
TEST(XsdReader, RejectedSchemaTexts)
{
    // An error about an attribute reports that attribute's line, and one about a child node mostly
    // reports the child's line, though the all-group row reports the group's. minOccurs is checked
    // before maxOccurs. A value that is not a number gives code 6, while a number the reader does
    // not accept gives 7. A type must be defined before the element that names it.
    const std::vector<FailureCase> cases{
        {"malformed XML", "<xs:schema><a></b></xs:schema>", 6,
         "Error parsing xsd. XML parsing error: XML_ERROR_MISMATCHED_ELEMENT."},
        {"empty text", "", 6, "Error parsing xsd. XML parsing error: XML_ERROR_EMPTY_DOCUMENT."},
        {"no root element", "<!-- nothing -->", 6, "Error parsing xsd. XML parsing error: XML_ERROR_EMPTY_DOCUMENT."},
        {"conflicting namespaces", kRootOpen + "\n targetNamespace=\"urn:a\"\n xmlns=\"urn:b\"/>", 6,
         "Conflicting schema target namespace definitions: 'urn:a' vs 'urn:b' (line 3)."},
        {"xmlns-like attribute without colon", kRootOpen + " xmlnsx=\"urn:a\"/>", 6,
         "Invalid schema attribute (line1)."},
        {"other namespace prefix", kRootOpen + " xmlns:q=\"urn:q\"/>", 6,
         "Schema is not allowed to reference external namespaces except for the W3C XML Schema."},
        {"attribute at the root", wrapSchema("<xs:attribute name=\"a\"/>"), 6,
         "Unsupported 'schema' sub element (line 2)."},
        {"element by reference", wrapSchema("<xs:element ref=\"a\"/>"), 10, "xsd:ref is not supported (line 2)."},
        {"element without type", wrapSchema("<xs:element name=\"a\"/>"), 6,
         "Failed to detect XSD element node type (line 2)."},
        {"element of an empty complex type", wrapSchema("<xs:element name=\"a\">\n<xs:complexType/></xs:element>"), 6,
         "Failed to detect XSD element node type (line 2)."},
        {"anonymous group needs the groupType spelling",
         wrapSchema("<xs:element name=\"a\"><xs:group><xs:sequence><xs:element name=\"x\" type=\"xs:int\"/>"
                    "</xs:sequence></xs:group></xs:element>"),
         6, "Failed to detect XSD element node type (line 2)."},
        {"element without name", wrapSchema("<xs:element type=\"xs:int\"/>"), 10, "xsd:element has no name (line 2)."},
        {"minOccurs not a number", wrapSchema("<xs:element name=\"a\" type=\"xs:int\"\n minOccurs=\"x\"/>"), 6,
         "Failed to parse minOccurs attribute (line3)."},
        {"minOccurs 2", wrapSchema("<xs:element name=\"a\" type=\"xs:int\" minOccurs=\"2\"/>"), 7,
         "Unsupported minOccurs value '2' (line 2'"},
        {"minOccurs negative", wrapSchema("<xs:element name=\"a\" type=\"xs:int\" minOccurs=\"-1\"/>"), 7,
         "Unsupported minOccurs value '-1' (line 2'"},
        {"minOccurs fails before maxOccurs",
         wrapSchema("<xs:element name=\"a\" type=\"xs:int\" maxOccurs=\"many\" minOccurs=\"3\"/>"), 7,
         "Unsupported minOccurs value '3' (line 2'"},
        {"maxOccurs 5", wrapSchema("<xs:element name=\"a\" type=\"xs:int\" maxOccurs=\"5\"/>"), 7,
         "Unsupported maxOccurs value '5' (line 2'"},
        {"maxOccurs many", wrapSchema("<xs:element name=\"a\" type=\"xs:int\" maxOccurs=\"many\"/>"), 6,
         "Failed to parse maxOccurs attribute (line2)."},
        {"reference with another prefix", wrapSchema("<xs:element name=\"a\"\n type=\"xsd:int\"/>"), 10,
         "Type reference outside of the schema definitions is not supported (line 3)."},
        {"fundamental name without prefix", wrapSchema("<xs:element name=\"a\" type=\"int\"/>"), 6,
         "Failed to find definition for type 'int' (line 2)."},
        {"reference to a later type",
         wrapSchema("<xs:element name=\"a\" type=\"Later\"/>\n<xs:complexType name=\"Later\"><xs:sequence>"
                    "<xs:element name=\"x\" type=\"xs:int\"/></xs:sequence></xs:complexType>"),
         6, "Failed to find definition for type 'Later' (line 2)."},
        {"unsupported fundamental type", wrapSchema("<xs:element name=\"a\" type=\"xs:double\"/>"), 6,
         "Unsupported XSD fundamental type 'double (line 2)."},
        {"union", wrapSchema("<xs:simpleType name=\"U\">\n<xs:union memberTypes=\"xs:int\"/></xs:simpleType>"), 10,
         "xsd:union is not supported (line 3)."},
        {"list item under the bound prefix other than xs",
         "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n<xsd:simpleType name=\"L\">"
         "<xsd:list itemType=\"xsd:float\"/></xsd:simpleType></xsd:schema>",
         10, "Only xsd fundamental types allowed for 'itemType' in xs:list definition."},
        {"list item outside the fundamental table",
         wrapSchema("<xs:simpleType name=\"L\"><xs:list itemType=\"xs:double\"/></xs:simpleType>"), 6,
         "Unsupported XSD fundamental type 'double (line -1)."},
        {"attribute in a complex type",
         wrapSchema("<xs:complexType name=\"C\">\n<xs:attribute name=\"a\"/></xs:complexType>"), 6,
         "Unsupported 'complexType' sub element (line 3)."},
        {"simple content", wrapSchema("<xs:complexType name=\"C\">\n<xs:simpleContent/></xs:complexType>"), 10,
         "xsd:simpleContent element is not supported (line 3). Use 'xsd:simpleType' instead."},
        {"restriction of complex content",
         wrapSchema("<xs:complexType name=\"C\"><xs:complexContent><xs:restriction base=\"B\"/>"
                    "</xs:complexContent></xs:complexType>"),
         9, "xs:restriction element in the xs:complexContent is not implemented."},
        {"group inside an extension",
         wrapSchema("<xs:complexType name=\"B\"><xs:sequence><xs:element name=\"x\" type=\"xs:int\"/></xs:sequence>"
                    "</xs:complexType>\n<xs:complexType name=\"C\"><xs:complexContent><xs:extension base=\"B\">\n"
                    "<xs:group/></xs:extension></xs:complexContent></xs:complexType>"),
         9, "XSD group element is not supported (line 4)."},
        {"annotation in a sequence",
         wrapSchema("<xs:complexType name=\"C\"><xs:sequence>\n<xs:annotation/></xs:sequence></xs:complexType>"), 6,
         "Unsupported 'sequence' sub element (line 3)."},
        {"sequence in a choice",
         wrapSchema("<xs:complexType name=\"C\"><xs:choice>\n<xs:sequence/></xs:choice></xs:complexType>"), 6,
         "Unsupported 'choice' sub element (line 3)."},
        {"wildcard in an all group names the group's line",
         wrapSchema("<xs:complexType name=\"C\"><xs:all>\n<xs:any/></xs:all></xs:complexType>"), 6,
         "Unsupported 'all' sub element (line 2)."},
        {"element directly in a group",
         wrapSchema("<xs:group name=\"G\">\n<xs:element name=\"x\" type=\"xs:int\"/></xs:group>"), 6,
         "Unsupported 'group' sub element (line 3)."},
        {"default for a complex element",
         wrapSchema("<xs:element name=\"a\"\n default=\"x\"><xs:complexType><xs:sequence>"
                    "<xs:element name=\"x\" type=\"xs:int\"/></xs:sequence></xs:complexType></xs:element>"),
         7, "Failed to parse XML simple value 'x' (line 3)."},
        {"default outside the value syntax", wrapSchema("<xs:element name=\"a\" type=\"xs:int\" default=\"abc\"/>"), 6,
         "Failed to parse XML simple value 'abc' (line 2)."},
        {"restriction without base", wrapSchema("<xs:simpleType name=\"T\"><xs:restriction/></xs:simpleType>"), 10,
         "xsd:restriction has no base (line 2)."},
    };
    // A fresh Impl for each row keeps one case's definitions out of the next.
    for (const FailureCase& c : cases) {
        XsdSchema::Impl schema;
        // Rows are read as given; only those built with wrapSchema get its root.
        const Result result = readSchemaInto(schema, c.text);
        EXPECT_EQ(result.getCode(), c.code) << c.behaviour;
        EXPECT_STREQ(result.getMessage(), c.message) << c.behaviour;
    }
}

// Types named T0 to T<depth>, one a line from line 2: T0 holds two integers, each later type
// two elements of the type before it, and the element "root" is of the last type.
std::string chainedTypesSchema(int depth)
{
    // T0 makes 3 descriptors and each later Tk makes 1 plus twice those of T(k-1), so Tk makes
    // 2^(k+2) - 1: 4095 at depth 10 and 4194303 at depth 20.
    std::string body = "<xs:complexType name=\"T0\"><xs:sequence><xs:element name=\"a\" type=\"xs:int\"/>"
                       "<xs:element name=\"b\" type=\"xs:int\"/></xs:sequence></xs:complexType>\n";
    for (int k = 1; k <= depth; ++k) {
        const std::string previous = "T" + std::to_string(k - 1);
        // Both children of Tk name T(k-1), so each level doubles what the reader must copy.
        body += "<xs:complexType name=\"T" + std::to_string(k) + "\"><xs:sequence><xs:element name=\"a\" type=\"" +
                previous + "\"/><xs:element name=\"b\" type=\"" + previous + "\"/></xs:sequence></xs:complexType>\n";
    }
    // The root element is declared last, after every type it reaches, because a type must be
    // defined before it is named.
    return wrapSchema(body + "<xs:element name=\"root\" type=\"T" + std::to_string(depth) + "\"/>");
}

// Counts a descriptor and everything below it by recursion, one level per type in the chain.
size_t countDescriptors(const IMetaDescriptor& tree)
{
    size_t count = 1;
    for (size_t i = 0; i < tree.getSubDescriptorCount(); ++i) {
        count += countDescriptors(*tree.getSubDescriptor(i));
    }
    return count;
}

// Each type doubles the descriptors of the one before; copying them all would take gigabytes
// long before depth 20, so the reader stops at its descriptor budget.
TEST(XsdReader, ChainedTypesAreReadWithinTheDescriptorBudgetOrRefused)
{
    XsdSchema::Impl fits;
    ASSERT_TRUE(readSchemaInto(fits, chainedTypesSchema(10)).isSuccess());
    const auto root = fits.elements.find("root");
    ASSERT_NE(root, fits.elements.end());
    // The root of type T10 holds 2^12 - 1 = 4095 descriptors, the whole copied tree.
    EXPECT_EQ(countDescriptors(root->second), (size_t(1) << 12) - 1);

    XsdSchema::Impl refused;
    const Result result = readSchemaInto(refused, chainedTypesSchema(20));
    // Depth 20 would need over four million descriptors, so the read is refused with
    // ResultCodeOperationNotSupported, and the Impl's counter staying within kMaxSchemaDescriptors
    // shows the copying stops at the budget.
    EXPECT_EQ(result.getCode(), ResultCodeOperationNotSupported);
    EXPECT_THAT(result.getMessage(), ::testing::StartsWith("Schema text makes more than 262144 descriptors; its types "
                                                           "copy each other too often (line "));
    EXPECT_LE(refused.descriptorCount, kMaxSchemaDescriptors);
}

// A body that reads successfully, with the describeDescriptors text expected for its elements map
// and for its types map; each text is empty when its map holds nothing.
struct ShapeCase {
    const char* behaviour;
    std::string body;
    const char* elements;
    const char* types;
};

TEST(XsdReader, DescriptorShapes)
{
    // A named type of three integer children, used as the base in the extension row.
    const std::string baseOfThree =
        "<xs:complexType name=\"Base\"><xs:sequence><xs:element name=\"a\" type=\"xs:int\"/>"
        "<xs:element name=\"b\" type=\"xs:int\"/><xs:element name=\"c\" type=\"xs:int\"/>"
        "</xs:sequence></xs:complexType>";
    // Children keep schema order, with an extension's base children first. A node is recognized by
    // its local name, so element and q:element both declare elements. A type attribute beats an
    // inline type. A global name met twice keeps its first definition and an unnamed global
    // simpleType adds nothing, while duplicate child names are all kept. Nested sequences and
    // groups flatten into one child list. Choice members carry a group index, 0 when the choice
    // comes first, and lose their default. A type named FloatArray ignores its list content.
    const std::vector<ShapeCase> cases{
        {"property with occurrence and default",
         "<xs:element name=\"p\" type=\"xs:int\" minOccurs=\"0\" maxOccurs=\"unbounded\" default=\"7\"/>",
         "p:1?*=i64:7", ""},
        {"explicit single occurrence", "<xs:element name=\"p\" type=\"xs:string\" minOccurs=\"1\" maxOccurs=\"1\"/>",
         "p:5", ""},
        {"anonymous complex type in schema order",
         "<xs:element name=\"r\"><xs:annotation/><xs:complexType><xs:sequence><xs:element name=\"z\" "
         "type=\"xs:string\"/>"
         "<xs:element name=\"y\" type=\"xs:boolean\" minOccurs=\"0\"/></xs:sequence></xs:complexType></xs:element>",
         "r{z:5,y:4?}", ""},
        {"element names are read by local name",
         "<element name=\"a\" type=\"xs:int\"/><q:element name=\"b\" type=\"xs:int\"/>", "a:1;b:1", ""},
        {"list type",
         "<xs:simpleType name=\"Floats\"><xs:list itemType=\"xs:float\"/></xs:simpleType>\n"
         "<xs:element name=\"f\" type=\"Floats\" minOccurs=\"0\"/>",
         "f?{sequence*{item:2}}", "Floats{sequence*{item:2}}"},
        {"predefined array type ignores its content",
         "<xs:simpleType name=\"FloatArray\"><xs:list itemType=\"xs:float\"/></xs:simpleType>"
         "<xs:element name=\"v\" type=\"FloatArray\"/>",
         "v:8", "FloatArray:8"},
        {"extension puts the base's children first",
         baseOfThree +
             "<xs:complexType name=\"Derived\"><xs:annotation/><xs:complexContent><xs:extension base=\"Base\">"
             "<xs:sequence><xs:element name=\"d\" type=\"xs:int\"/><xs:element name=\"e\" type=\"xs:int\"/>"
             "</xs:sequence></xs:extension></xs:complexContent><xs:attribute/></xs:complexType>"
             "<xs:element name=\"x\" type=\"Derived\"/>",
         "x{a:1,b:1,c:1,d:1,e:1}", "Base{a:1,b:1,c:1};Derived{a:1,b:1,c:1,d:1,e:1}"},
        {"choice members share the group of the parent's count and lose their value",
         "<xs:element name=\"r\"><xs:complexType><xs:sequence><xs:element name=\"a\" type=\"xs:int\"/>"
         "<xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:element name=\"b\" type=\"xs:int\" default=\"1\"/>"
         "<xs:element name=\"c\"><xs:complexType><xs:sequence><xs:element name=\"z\" type=\"xs:string\"/>"
         "</xs:sequence></xs:complexType></xs:element></xs:choice><xs:element name=\"d\" type=\"xs:int\"/>"
         "</xs:sequence></xs:complexType></xs:element>",
         "r{a:1,b?*@1,c?*@1{z:5},d:1}", ""},
        {"choice at the start of a type is group 0",
         "<xs:complexType name=\"C\"><xs:choice><xs:element name=\"a\" type=\"xs:int\"/>"
         "<xs:element name=\"b\" type=\"xs:int\"/></xs:choice></xs:complexType>",
         "", "C{a@0,b@0}"},
        {"wildcard",
         "<xs:complexType name=\"C\"><xs:sequence><xs:any minOccurs=\"0\" maxOccurs=\"unbounded\"/><xs:any/>"
         "</xs:sequence></xs:complexType>",
         "", "C{__any__?*,__any__}"},
        {"nested sequences and groups are flattened",
         "<xs:group name=\"G\"><xs:sequence><xs:element name=\"g\" type=\"xs:int\"/></xs:sequence></xs:group>"
         "<xs:complexType name=\"C\"><xs:sequence><xs:element name=\"a\" type=\"xs:int\"/><xs:sequence>"
         "<xs:element name=\"b\" type=\"xs:int\"/></xs:sequence><xs:group><xs:all><xs:element name=\"c\" "
         "type=\"xs:int\"/></xs:all></xs:group></xs:sequence></xs:complexType><xs:element name=\"e\" type=\"G\"/>",
         "e{g:1}", "C{a:1,b:1,c:1};G{g:1}"},
        {"anonymous groupType child",
         "<xs:element name=\"a\"><xs:groupType name=\"ignored\"><xs:sequence><xs:element name=\"x\" type=\"xs:int\"/>"
         "</xs:sequence></xs:groupType></xs:element>",
         "a{x:1}", ""},
        {"a type attribute wins over an inline type",
         "<xs:element name=\"a\" type=\"xs:int\"><xs:complexType><xs:sequence><xs:element name=\"x\" "
         "type=\"xs:int\"/></xs:sequence></xs:complexType></xs:element>",
         "a:1", ""},
        {"duplicate global names keep the first",
         "<xs:element name=\"a\" type=\"xs:int\"/><xs:element name=\"a\" type=\"xs:string\"/>"
         "<xs:simpleType name=\"T\"><xs:restriction base=\"xs:int\"/></xs:simpleType>"
         "<xs:simpleType name=\"T\"><xs:restriction base=\"xs:string\"/></xs:simpleType>"
         "<xs:simpleType><xs:restriction base=\"xs:string\"/></xs:simpleType>",
         "a:1", "T:1"},
        {"duplicate child names are both kept",
         "<xs:complexType name=\"C\"><xs:sequence><xs:element name=\"a\" type=\"xs:int\"/>"
         "<xs:element name=\"a\" type=\"xs:string\"/></xs:sequence></xs:complexType>",
         "", "C{a:1,a:5}"},
        {"annotations outside model groups are skipped",
         "<xs:annotation><xs:documentation>text</xs:documentation></xs:annotation>"
         "<xs:simpleType name=\"S\"><xs:annotation/><xs:restriction base=\"xs:token\"/></xs:simpleType>",
         "", "S:5"},
    };
    // wrapSchema's root gives every body the target namespace urn:test and the prefix xs.
    for (const ShapeCase& c : cases) {
        XsdSchema::Impl schema;
        const Result result = readSchemaInto(schema, wrapSchema(c.body));
        // ASSERT stops at the first row that fails to read and prints the reader's message with
        // it.
        ASSERT_TRUE(result.isSuccess()) << c.behaviour << ": " << result.getMessage();
        EXPECT_EQ(describeDescriptors(schema.elements), c.elements) << c.behaviour;
        EXPECT_EQ(describeDescriptors(schema.types), c.types) << c.behaviour;
        EXPECT_EQ(schema.targetNamespace, "urn:test") << c.behaviour;
        EXPECT_EQ(schema.xsdPrefix, "xs") << c.behaviour;
    }
}

TEST(XsdReader, ListItemHasLengthOneAndTheElementKeepsItsRanges)
{
    XsdSchema::Impl schema;
    ASSERT_TRUE(readSchemaInto(schema, wrapSchema("<xs:simpleType name=\"Ints\"><xs:list itemType=\"xs:byte\"/>"
                                                  "</xs:simpleType><xs:element name=\"b\" type=\"xs:byte\"/>"))
                    .isSuccess());
    // A list type's item sits under its sequence child and carries a length constraint of exactly
    // one, while an element of the same fundamental type keeps the full signed byte range.
    const IMetaDescriptor* item = schema.types.at("Ints").findSubDescriptor("sequence")->findSubDescriptor("item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(describeConstraint(*item), "length(1..1)");
    EXPECT_EQ(describeConstraint(schema.elements.at("b")), "range(i8:-128..i8:127)");
}

TEST(XsdReader, ChoiceMemberLosesItsConstraint)
{
    XsdSchema::Impl schema;
    ASSERT_TRUE(readSchemaInto(schema, wrapSchema("<xs:complexType name=\"C\"><xs:choice>"
                                                  "<xs:element name=\"a\" type=\"xs:string\"/></xs:choice>"
                                                  "</xs:complexType>"))
                    .isSuccess());
    // Inside a choice even a string member reports no constraint.
    EXPECT_EQ(describeConstraint(*schema.types.at("C").findSubDescriptor("a")), "none");
}

TEST(XsdReader, RootNamespaceAndPrefixDeclarations)
{
    const std::string xs = "\"http://www.w3.org/2001/XMLSchema\"";
    struct Row {
        const char* behaviour;
        std::string text;
        const char* targetNamespace;
        const char* prefix;
        const char* elements;
        const char* types;
    };
    // The prefix is the one bound to the XML Schema namespace, with the later binding winning, and
    // attributes that only look like xmlns are ignored. Without targetNamespace or a default
    // namespace, the target is empty. A list itemType needs the literal xs: prefix even when xs is
    // unbound, the counterpart of the refused xsd:float row.
    const std::vector<Row> rows{
        {"same namespace twice, other root attributes ignored",
         "<xsd:schema xmlns:xsd=" + xs +
             " xmlns=\"urn:a\" targetNamespace=\"urn:a\" elementFormDefault=\"q\">"
             "<xsd:element name=\"e\" type=\"xsd:int\"/></xsd:schema>",
         "urn:a", "xsd", "e:1", ""},
        {"a later prefix declaration wins; look-alike names are ignored",
         "<s xmlns:a=" + xs + " xmlns:b=" + xs + " xmlnt=\"x\" axmlns=\"y\"><element name=\"e\" type=\"b:int\"/></s>",
         "", "b", "e:1", ""},
        {"a list item needs the literal xs prefix, bound or not",
         "<xsd:schema xmlns:xsd=" + xs +
             "><xsd:simpleType name=\"L\"><xsd:list itemType=\"xs:float\"/>"
             "</xsd:simpleType></xsd:schema>",
         "", "xsd", "", "L{sequence*{item:2}}"},
    };
    for (const Row& row : rows) {
        XsdSchema::Impl schema;
        // These texts carry their own root, so they are read unwrapped.
        const Result result = readSchemaInto(schema, row.text);
        ASSERT_TRUE(result.isSuccess()) << row.behaviour << ": " << result.getMessage();
        EXPECT_EQ(schema.targetNamespace, row.targetNamespace) << row.behaviour;
        EXPECT_EQ(schema.xsdPrefix, row.prefix) << row.behaviour;
        EXPECT_EQ(describeDescriptors(schema.elements), row.elements) << row.behaviour;
        EXPECT_EQ(describeDescriptors(schema.types), row.types) << row.behaviour;
    }
}

TEST(XsdSchema, ElementsByNameAndByPosition)
{
    const std::string text = wrapSchema("<xs:element name=\"lut\" type=\"xs:int\"/><xs:element name=\"cdl\" "
                                        "type=\"xs:string\"/><xs:element name=\"Matrix\" type=\"xs:float\"/>");
    const XsdSchema schema(text.data(), text.size());
    EXPECT_EQ(schema.getTargetNamespace(), "urn:test");
    ASSERT_EQ(schema.getElementCount(), 3u);
    // Positions follow the byte order of names, uppercase first, giving Matrix, cdl, lut rather
    // than schema order; lookup by name is exact and case-sensitive.
    EXPECT_STREQ(schema.getElementDescriptor(0).getName(), "Matrix");
    EXPECT_STREQ(schema.getElementDescriptor(1).getName(), "cdl");
    EXPECT_STREQ(schema.getElementDescriptor(2).getName(), "lut");
    EXPECT_EQ(schema.findElementDescriptor("cdl"), &schema.getElementDescriptor(1));
    EXPECT_EQ(schema.findElementDescriptor("Cdl"), nullptr);
    EXPECT_EQ(schema.findElementDescriptor("lu"), nullptr);

    // A null name throws code 5, and an index equal to the element count throws code 4.
    EXPECT_EQ(thrownResult([&] { schema.findElementDescriptor(nullptr); }), Result(5, "Cannot find null"));
    EXPECT_EQ(thrownResult([&] { schema.getElementDescriptor(3); }).getCode(), 4);
}

TEST(XsdSchema, ReadsExactlyTheGivenLengthAndPassesReaderFailuresOn)
{
    const std::string text = wrapSchema("<xs:element name=\"a\" type=\"xs:int\"/>") + "trailing garbage <<<";
    const size_t length = text.find("trailing");
    // length ends where the trailing text begins, so that text is never read; given the whole
    // text, the XML parse fails and the constructor throws the reader's code 6 failure.
    const XsdSchema schema(text.data(), length);
    EXPECT_EQ(schema.getElementCount(), 1u);

    const Result failure = thrownResult([&] { const XsdSchema broken(text.data(), text.size()); });
    EXPECT_EQ(failure.getCode(), 6);
    EXPECT_EQ(std::string(failure.getMessage()).rfind("Error parsing xsd. XML parsing error: ", 0), 0u);
}

} // namespace
} // namespace QuorImageSdk::Metadata::Reflect
