/*
 * Tests the schema registry, both the process-wide lookup of built-in schema elements and
 * registries built from given schema texts. A registry builds on a lookup from all its texts at
 * once: a text that fails is logged and leaves the whole registry unbuilt, and the next lookup
 * tries again. Lookups answer through out-parameters that stay untouched when nothing is found,
 * and the first text in list order wins a tag defined twice. A sweep refuses each allocation of a
 * build in turn, and checks that a shortage either throws and leaves the registry unbuilt or still
 * yields the right descriptor.
 */
#include "CapturingLogger.h"
#include "DescriptorShape.h"
#include "RefusedAllocations.h"

#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/Reflect/detail/SchemaRegistry.h"
#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {
namespace {

// Target namespace that each built-in element in the tag list below must report.
constexpr std::string_view kNamespace = "urn:QUOR:Metadata:QuorImageSdk";

std::vector<SchemaText> builtInTexts()
{
    const auto texts = Schemas::builtInSchemaTexts();
    // Copies the built-in texts into a vector, the form the SchemaRegistry constructor is given
    // here.
    return {texts.begin(), texts.end()};
}

SchemaText textOf(const std::string& text)
{
    // The SchemaText points into the string's buffer, so the string must outlive every registry
    // built from it.
    return {text.c_str(), text.size()};
}

std::string schemaWithRoot(const char* targetNamespace, const char* element)
{
    // Builds a minimal XSD with one global element of type xs:int; for example ("urn:first",
    // "shared") declares element shared in namespace urn:first.
    return std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") +
           targetNamespace + "\"><xs:element name=\"" + element + "\" type=\"xs:int\"/></xs:schema>";
}

TEST(BuiltInSchemas, EveryGlobalElementIsFoundByItsTag)
{
    TestSupport::CapturingLogger logger;
    const char* tags[] = {"userPixelMask",
                          "quorRawDecoderParameters",
                          "quorRawPictureTrackDescriptor",
                          "quorRawFrameCaptureSet",
                          "quorCoreDecoderParameters",
                          "quorCorePictureTrackDescriptor",
                          "quorCoreFrameCaptureSet",
                          "lut1d",
                          "lut3d",
                          "matrix",
                          "cdl",
                          "colorSpaceTransform",
                          "lookDescriptor",
                          "colorSpace",
                          "uncompressedFrameCaptureSet",
                          "uncompressedPictureTrackDescriptor",
                          "pixelFormatConverterParameters"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        const IMetaDescriptor* descriptor = nullptr;
        std::string_view targetNamespace;
        ASSERT_TRUE(findMetaDescriptor(tag, descriptor, targetNamespace));
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->getName(), tag);
        EXPECT_EQ(targetNamespace, kNamespace);
        // The one-argument overload must return the same pointer, so a descriptor is not rebuilt
        // for each call.
        EXPECT_EQ(findMetaDescriptor(tag), descriptor) << "the same descriptor on every lookup";
    }
    EXPECT_TRUE(logger.lines().empty());
}

TEST(BuiltInSchemas, TagsThatAreNoGlobalElementAreNotFoundSilently)
{
    TestSupport::CapturingLogger logger;
    // Case-changed names, a name that is only a child element, a made-up name and the empty tag:
    // none is a global element, and none may log.
    for (const char* tag : {"storedWidth", "ColorSpace", "QuorRawFrameCaptureSet", "__any__", ""}) {
        SCOPED_TRACE(tag);
        // The logger's address is only a sentinel pointer, never dereferenced, to show that a
        // failed lookup leaves the out-parameter as it was.
        const IMetaDescriptor* descriptor = reinterpret_cast<const IMetaDescriptor*>(&logger);
        std::string_view targetNamespace = "untouched";
        EXPECT_FALSE(findMetaDescriptor(tag, descriptor, targetNamespace));
        EXPECT_EQ(descriptor, reinterpret_cast<const IMetaDescriptor*>(&logger));
        EXPECT_EQ(targetNamespace, "untouched");
        EXPECT_EQ(findMetaDescriptor(tag), nullptr);
    }
    EXPECT_TRUE(logger.lines().empty());
}

TEST(BuiltInSchemas, NullTagIsLoggedAndNotFound)
{
    TestSupport::CapturingLogger logger;
    EXPECT_EQ(findMetaDescriptor(nullptr), nullptr);
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text, "[QUOR Image SDK]findMetaDescriptor error: Cannot find null");
}

TEST(SchemaRegistry, FirstSchemaInListOrderWins)
{
    const std::string first = schemaWithRoot("urn:first", "shared");
    const std::string second = schemaWithRoot("urn:second", "shared");
    // Both texts declare a global element named shared; the lookup must report the first text's
    // namespace.
    const SchemaRegistry registry({textOf(first), textOf(second)});
    const IMetaDescriptor* descriptor = nullptr;
    std::string_view targetNamespace;
    ASSERT_TRUE(registry.findMetaDescriptor("shared", descriptor, targetNamespace));
    EXPECT_EQ(targetNamespace, "urn:first");
}

TEST(SchemaRegistry, BrokenTextSetLogsStaysUnbuiltAndIsRetried)
{
    TestSupport::CapturingLogger logger;
    const std::string good = schemaWithRoot("urn:good", "good");
    // One wrong character that the test mends in place once the failures are seen.
    std::string repairable = schemaWithRoot("urn:late", "late");
    // In "xs:int" offset 5 is the final 't', so writing 'X' there gives "xs:inX", which the build
    // rejects as the log line below shows.
    const size_t typeAt = repairable.find("xs:int") + 5;
    repairable[typeAt] = 'X';
    const SchemaRegistry registry({textOf(good), textOf(repairable)});

    const IMetaDescriptor* descriptor = nullptr;
    std::string_view targetNamespace;
    // The build covers every text at once, so the good text's element is not served while the
    // other text fails.
    EXPECT_FALSE(registry.findMetaDescriptor("good", descriptor, targetNamespace))
        << "a readable text is not served while another one fails";
    EXPECT_EQ(descriptor, nullptr);
    EXPECT_FALSE(registry.isBuilt());
    EXPECT_FALSE(registry.findMetaDescriptor("good", descriptor, targetNamespace));
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 2u) << "each failed build is logged";
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text,
              "[QUOR Image SDK]findMetaDescriptor error: Unsupported XSD fundamental type 'inX (line 1).");
    EXPECT_EQ(lines[1].text, lines[0].text);

    // Assigning one character does not move the string's buffer, so the pointer and size taken by
    // textOf now describe the mended text.
    repairable[typeAt] = 't';
    EXPECT_TRUE(registry.findMetaDescriptor("late", descriptor, targetNamespace)) << "the next lookup builds anew";
    EXPECT_TRUE(registry.isBuilt());
    EXPECT_EQ(targetNamespace, "urn:late");
    // The successful rebuild adds no log line to the two failures.
    EXPECT_EQ(logger.lines().size(), 2u);
}

// Each allocation of the first build refused in turn, on the built-in text that defines
// userPixelMask (its facets hold floats): the lookup throws the shortage (a stream that read a
// number once took it for a text that is no number, and the lookup answered "not found") and
// leaves the registry unbuilt, or it finds the descriptor; either way the registry then serves
// the descriptor that a build nothing refused gives.
TEST(SchemaRegistryShortageSweep, AShortageWhileBuildingIsThrownAndTheNextLookupBuildsAnew)
{
    // Returns the descriptor, or null when the lookup fails; the bool result is not needed because
    // the descriptor starts null.
    const auto found = [](const SchemaRegistry& registry) {
        const IMetaDescriptor* descriptor = nullptr;
        std::string_view targetNamespace;
        registry.findMetaDescriptor("userPixelMask", descriptor, targetNamespace);
        return descriptor;
    };
    const auto shapeOf = [](const IMetaDescriptor* descriptor) {
        return descriptor ? TestSupport::describeShape(*descriptor) : std::string("not found");
    };
    std::string expected;
    // Counts the allocations of one unrefused build and lookup, which bounds how many refusals the
    // sweep tries.
    const size_t allocations = TestSupport::countAllocations([&] {
                                   const SchemaRegistry registry({builtInTexts().front()});
                                   found(registry);
                               }).count;
    {
        const SchemaRegistry registry({builtInTexts().front()});
        expected = shapeOf(found(registry));
    }
    // Guards the sweep: if the unrefused build did not find userPixelMask, every comparison would
    // hold trivially.
    ASSERT_NE(expected, "not found");
    size_t shortages = 0;
    // Refuses allocation 1, then 2, and so on through the last one counted, each time on a fresh
    // registry.
    for (size_t refused = 1; refused <= allocations; ++refused) {
        SCOPED_TRACE(refused);
        const SchemaRegistry registry({builtInTexts().front()});
        const IMetaDescriptor* first = nullptr;
        try {
            TestSupport::runWithAllocationRefused(refused, [&] { first = found(registry); });
            EXPECT_EQ(shapeOf(first), expected);
        } catch (const std::bad_alloc&) {
            ++shortages;
            // A shortage that escapes must leave the registry unbuilt so the next lookup starts
            // over.
            EXPECT_FALSE(registry.isBuilt());
        }
        // However the refused run ended, a later lookup without refusals must give the same
        // descriptor shape.
        EXPECT_EQ(shapeOf(found(registry)), expected);
    }
    // At least one refusal must have reached the throwing path, or the sweep proved nothing about
    // shortages.
    EXPECT_GT(shortages, 0u);
}

} // namespace
} // namespace QuorImageSdk::Metadata::Reflect
