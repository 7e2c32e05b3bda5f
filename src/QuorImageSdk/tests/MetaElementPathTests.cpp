/*
 * Tests MetaElementPath, which walks an element tree by name and index steps together with the
 * descriptor schema for each step, and prints the steps as a slash-separated path. A path built
 * from an element alone looks up the schema for the element's tag; sub descriptors come from that
 * schema, not from what the element holds. Each failure throws a Result whose message names the
 * missing constraint or sub element.
 */
#include "MetadataTestTrees.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementPath.h"
#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdk::Metadata {
namespace {

using Reflect::MetaDescriptor;

// Runs body and returns the message of the Result it throws, checking that its code is ResultCodeUnknownError.
template <typename Body>
std::string thrownMessage(Body body)
{
    try {
        body();
    } catch (const Result& failure) {
        EXPECT_EQ(failure.getCode(), 1);
        return failure.getMessage();
    }
    // Nothing was thrown: the test is failed and an empty message comes back, which also fails the
    // comparison in the caller.
    ADD_FAILURE() << "expected a thrown Result";
    return {};
}

TEST(MetaElementPath, FormatsItsSteps)
{
    MetaDescriptor b("b");
    b.setTypeCategory(PropertyTypeCategoryInt);
    MetaDescriptor item("item");
    // The tree is built bottom-up from copies, so b has to be complete before item is copied into
    // a, and item before a goes into root.
    item.addSubDescriptor(MetaDescriptor(b));
    MetaDescriptor a("a");
    a.addSubDescriptor(MetaDescriptor(item));
    MetaDescriptor root("root");
    root.addSubDescriptor(MetaDescriptor(a));

    SharedPtr<IMetaElement> element = createMetaElement("root");
    const MetaElementPath rootPath(*element, &root);
    EXPECT_EQ(rootPath.formatPath(), "");
    EXPECT_EQ(&rootPath.getElement(), element.get());
    // The root path prints as empty and an index step alone prints in brackets.
    EXPECT_EQ(rootPath.getSubPath(0, item).formatPath(), "[0]");

    const MetaElementPath aPath = rootPath.getSubPath("a");
    // Name steps print as the name, index steps as "[n]", joined with "/": a, then index 2, then b
    // gives "a/[2]/b".
    const MetaElementPath path = aPath.getSubPath(2, aPath.getSubDescriptor("item")).getSubPath("b");
    EXPECT_EQ(path.formatPath(), "a/[2]/b");
    EXPECT_EQ(aPath.formatPath(), "a") << "extending a path leaves it as it was";
}

TEST(MetaElementPath, FollowsNameAndIndexSteps)
{
    SharedPtr<IMetaElement> descriptor = TestSupport::makeRawPictureTrackDescriptor();
    IMetaElement& second = *descriptor->addSubElement("colorSpace");
    second.setPropertyAs("primaries", "P3");

    const MetaElementPath root(*descriptor);
    const MetaElementPath colorSpace = root.getSubPath("colorSpace");
    EXPECT_EQ(colorSpace.getSubDescriptor("primaries").getTypeCategory(), PropertyTypeCategoryString);
    // The tree already had a colorSpace before the one added above, and a name step takes that
    // earlier one.
    EXPECT_EQ(colorSpace.getElement().getRequiredPropertyAs<std::string>("primaries"), "RUGA4")
        << "a name step takes the first occurrence";

    const size_t last = descriptor->getSubElementCount() - 1;
    // An index step counts all sub elements whatever their tag, so the last index lands on the
    // colorSpace just appended, with the descriptor it was given.
    const MetaElementPath byIndex = root.getSubPath(last, root.getSubDescriptor("colorSpace"));
    EXPECT_EQ(&byIndex.getElement(), &second);
    EXPECT_STREQ(byIndex.getDescriptor().getName(), "colorSpace");
}

TEST(MetaElementPath, Failures)
{
    SharedPtr<IMetaElement> descriptor = TestSupport::makeRawPictureTrackDescriptor();
    descriptor->setPropertyAs("cameraSerial", "X-17");
    SharedPtr<IMetaElement> own = createMetaElement("ownRoot");

    // "ownRoot" has no schema, so building the path already fails.
    EXPECT_EQ(thrownMessage([&] { MetaElementPath path(*own); }), "Failed to find a constraint for element 'ownRoot'.");
    const MetaElementPath root(*descriptor);
    // cameraSerial exists as a property on the element, but the schema has no such sub descriptor,
    // so the lookup fails.
    EXPECT_EQ(thrownMessage([&] { root.getSubDescriptor("cameraSerial"); }),
              "Could not find constraint for sub element 'cameraSerial'.")
        << "the schema decides, not the element";
    // The message names the parent's tag and the missing step, and an index step shows as "[99]".
    EXPECT_EQ(thrownMessage([&] { root.getSubPath("textureGen2").getElement(); }),
              "Element 'quorRawPictureTrackDescriptor' does not contain sub element 'textureGen2'.");
    EXPECT_EQ(thrownMessage([&] { root.getSubPath(99, root.getSubDescriptor("colorSpace")).getElement(); }),
              "Element 'quorRawPictureTrackDescriptor' does not contain sub element '[99]'.");
}

} // namespace
} // namespace QuorImageSdk::Metadata
