/*
 * Covers mergeMetaElements, which copies a source element's properties and sub elements into a
 * target. Properties replace by name where they already exist and are appended otherwise, and sub
 * elements with the same tag merge level by level while the rest are appended as copies. A tag
 * that repeats on either side makes the merge fail with ResultCodeInvalidFormat, but whatever was
 * merged before the repeat was found stays in the target.
 */
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

// The element's int properties as name and value, in list order.
std::vector<std::pair<std::string, int>> intProperties(const IMetaElement& element)
{
    std::vector<std::pair<std::string, int>> properties;
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    // getPropertyAt returns false past the last index, which ends the loop; each value is read as
    // an int, so the element must hold only int properties.
    for (size_t i = 0; element.getPropertyAt(i, name, value); ++i) {
        properties.emplace_back(name, element.getRequiredPropertyAs<int>(name));
    }
    return properties;
}

using Properties = std::vector<std::pair<std::string, int>>;

TEST(MetaElementMerge, SourcePropertiesReplaceInPlaceAndNewOnesAreAppended)
{
    const SharedPtr<IMetaElement> source = createMetaElement("source");
    source->setProperty("x", makePropertyValue(1));
    source->setProperty("y", makePropertyValue(2));
    const SharedPtr<IMetaElement> target = createMetaElement("target");
    target->setProperty("y", makePropertyValue(5));
    target->setProperty("z", makePropertyValue(7));

    ASSERT_TRUE(mergeMetaElements(*target, *source).isSuccess());
    // y keeps its first place in the target with the source's value 2, z is untouched, and x,
    // which only the source has, goes to the end.
    EXPECT_EQ(intProperties(*target), (Properties{{"y", 2}, {"z", 7}, {"x", 1}}));
    // The target holds the source's own value object rather than a copy of it.
    EXPECT_EQ(target->getProperty("x").get(), source->getProperty("x").get());
    EXPECT_STREQ(target->getTag(), "target");
    EXPECT_EQ(intProperties(*source), (Properties{{"x", 1}, {"y", 2}}));
}

TEST(MetaElementMerge, SubElementsMergeByTagOrAreAppendedAsCopies)
{
    const SharedPtr<IMetaElement> source = createMetaElement("source");
    IMetaElement* sourceB = source->addSubElement("b");
    sourceB->setProperty("v", makePropertyValue(10));
    sourceB->addSubElement("deep")->setProperty("w", makePropertyValue(11));
    IMetaElement* sourceC = source->addSubElement("c");
    sourceC->setProperty("u", makePropertyValue(3));

    const SharedPtr<IMetaElement> target = createMetaElement("target");
    target->addSubElement("a");
    IMetaElement* targetB = target->addSubElement("b");
    targetB->setProperty("v", makePropertyValue(1));
    targetB->setProperty("keep", makePropertyValue(4));

    ASSERT_TRUE(mergeMetaElements(*target, *source).isSuccess());
    ASSERT_EQ(target->getSubElementCount(), 3u);
    EXPECT_EQ(target->getSubElement("b", 0), targetB);
    // The matching "b" is merged into rather than replaced: v takes 10, keep survives, and the
    // deep sub element is copied below it.
    EXPECT_EQ(intProperties(*targetB), (Properties{{"v", 10}, {"keep", 4}}));
    EXPECT_EQ(intProperties(*targetB->getSubElement("deep", 0)), (Properties{{"w", 11}}));
    IMetaElement* targetC = target->getSubElement(2);
    EXPECT_STREQ(targetC->getTag(), "c");
    // A sub element with no match in the target is appended as a new element, yet its values are
    // the source's objects.
    EXPECT_NE(targetC, sourceC);
    EXPECT_EQ(targetC->getProperty("u").get(), sourceC->getProperty("u").get());

    // A second run appends nothing and leaves the second run's values in place.
    sourceC->setProperty("u", makePropertyValue(30));
    ASSERT_TRUE(mergeMetaElements(*target, *source).isSuccess());
    // This time "c" matches the element appended by the first run, so it is merged into and no new
    // element is added.
    EXPECT_EQ(target->getSubElementCount(), 3u);
    EXPECT_EQ(target->getSubElement(2), targetC);
    EXPECT_EQ(intProperties(*targetC), (Properties{{"u", 30}}));
    // "deep" also matched by tag, so it was not added a second time.
    EXPECT_EQ(targetB->getSubElementCount(), 1u);
}

TEST(MetaElementMerge, RepeatedTagsFailAndKeepWhatWasMergedBefore)
{
    struct Case {
        const char* name;
        std::vector<const char*> sourceTags;
        std::vector<const char*> targetTags;
        const char* message;
        size_t targetSubElementsAfter;
    };
    const char* sourceMessage = "Cannot merge meta elements as the source one contains more than one 'a' sub element.";
    const char* targetMessage = "Cannot merge meta elements as the target one contains more than one 'a' sub element.";
    // targetSubElementsAfter shows what was done before the failure: with nothing merged it is 0,
    // the target's two 'a' stay 2, and the 'b' merged before the repeated 'a' was met makes 1.
    const Case cases[] = {
        {"twice in the source", {"a", "a"}, {}, sourceMessage, 0},
        {"twice in the target", {"a"}, {"a", "a"}, targetMessage, 2},
        {"after a merged sub element", {"b", "a", "a"}, {}, sourceMessage, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SharedPtr<IMetaElement> source = createMetaElement("source");
        source->setProperty("x", makePropertyValue(1));
        for (const char* tag : c.sourceTags) {
            source->addSubElement(tag);
        }
        const SharedPtr<IMetaElement> target = createMetaElement("target");
        for (const char* tag : c.targetTags) {
            target->addSubElement(tag);
        }

        const Result result = mergeMetaElements(*target, *source);
        EXPECT_EQ(result.getCode(), ResultCodeInvalidFormat);
        EXPECT_STREQ(result.getMessage(), c.message);
        // Properties are merged before sub elements, so x is already in the target when the
        // repeated tag stops the merge.
        EXPECT_EQ(intProperties(*target), (Properties{{"x", 1}}));
        EXPECT_EQ(target->getSubElementCount(), c.targetSubElementsAfter);
    }
}

TEST(MetaElementMerge, AFailureBelowTheRootIsReturnedUnchanged)
{
    const SharedPtr<IMetaElement> source = createMetaElement("source");
    IMetaElement* sourceB = source->addSubElement("b");
    sourceB->addSubElement("list");
    const SharedPtr<IMetaElement> target = createMetaElement("target");
    IMetaElement* targetB = target->addSubElement("b");
    targetB->addSubElement("list");
    targetB->addSubElement("list");

    // The repeat sits in the target's "b" one level down, and that level's failure Result is
    // passed up as the merge's result.
    const Result result = mergeMetaElements(*target, *source);
    EXPECT_EQ(result.getCode(), ResultCodeInvalidFormat);
    EXPECT_STREQ(result.getMessage(),
                 "Cannot merge meta elements as the target one contains more than one 'list' sub element.");
}

} // namespace
} // namespace QuorImageSdk::Metadata
