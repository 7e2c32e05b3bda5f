/*
 * Exercises MetaDescriptor trees: children kept in order and found by name through a hash index,
 * removal, disabling, merging, copying, and the enumeration, range and length constraints with
 * their helpers. The small builders below make whole trees in one expression, and describeShape
 * and describeConstraint turn a tree into text that a single string comparison can check. Failures
 * come back as thrown Results, which thrownResult catches so the code and message can be checked.
 */
#include "DescriptorShape.h"
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/detail/ChildNameIndex.h"
#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {
namespace {

using TestSupport::describeConstraint;
using TestSupport::describeShape;
using TestSupport::thrownResult;

// A leaf descriptor; the category is what describeShape prints after the colon, e.g. property("a",
// 1) reads "a:1".
MetaDescriptor property(const char* name, int category)
{
    MetaDescriptor descriptor(name);
    descriptor.setTypeCategory(category);
    return descriptor;
}

// Children are moved in in vector order, so their positions and the shape text follow the list.
MetaDescriptor element(const char* name, std::vector<MetaDescriptor> children)
{
    MetaDescriptor descriptor(name);
    for (MetaDescriptor& child : children) {
        descriptor.addSubDescriptor(std::move(child));
    }
    return descriptor;
}

// Every descriptor this builds is named "mode", of string category, with an enumeration of the
// given values.
MetaDescriptor withEnum(std::vector<SharedPtr<IPropertyValue>> values)
{
    MetaDescriptor descriptor = property("mode", PropertyTypeCategoryString);
    descriptor.setConstraint(EnumConstraint(std::move(values)));
    return descriptor;
}

TEST(MetaDescriptor, NewDescriptorIsAnEnabledEmptyElement)
{
    const MetaDescriptor descriptor("tag");
    EXPECT_STREQ(descriptor.getName(), "tag");
    EXPECT_EQ(describeShape(descriptor), "tag");
    EXPECT_EQ(describeConstraint(descriptor), "none");
    EXPECT_FALSE(descriptor.getDefaultValue());
    EXPECT_TRUE(descriptor.isEmpty());
    EXPECT_EQ(descriptor.getConstraintImpl(), nullptr);
}

TEST(MetaDescriptor, SameNameTwiceCountsTwiceButFindsTheFirst)
{
    // Both "a" children are kept and counted, but a lookup by name yields the one at position 0
    // and never the category-5 one at position 2.
    const MetaDescriptor parent = element("p", {property("a", 1), property("b", 2), property("a", 5)});
    ASSERT_EQ(parent.getSubDescriptorCount(), 3u);
    EXPECT_EQ(parent.findSubDescriptor("a"), parent.getSubDescriptor(0));
    EXPECT_EQ(parent.getSubDescriptor(2)->getTypeCategory(), 5);
    EXPECT_EQ(parent.findSubDescriptor("b"), parent.getSubDescriptor(1));
    EXPECT_EQ(parent.findSubDescriptor("c"), nullptr);
}

TEST(MetaDescriptor, OutOfRangeIndexAndNullNameAnswerNotFound)
{
    MetaDescriptor parent = element("p", {property("a", 1)});
    EXPECT_EQ(parent.getSubDescriptor(1), nullptr);
    EXPECT_EQ(parent.getSubDescriptor(std::numeric_limits<size_t>::max()), nullptr);
    EXPECT_EQ(parent.findSubDescriptor(nullptr), nullptr);

    // A null name fails with the same not-found Result as an unknown one, and the message shows it
    // as ''.
    const Result failure = thrownResult([&] { parent.getRequiredSubDescriptor(nullptr); });
    EXPECT_EQ(failure.getCode(), 6);
    EXPECT_STREQ(failure.getMessage(), "Meta sub descriptor '' was not found in the parent 'p'.");
}

// A child whose name only shares the hash of the looked-up name is not taken for it.
TEST(MetaDescriptor, HashHitWithAnotherNameIsNotFound)
{
    // The index claims "wanted" is at position 0, but the child there is "other", so the name
    // check turns the hash hit down; with an index that matches, the position comes back.
    const std::vector<MetaDescriptor> children{MetaDescriptor("other")};
    const std::map<uint64_t, size_t> index{{hashText("wanted"), 0}};
    EXPECT_EQ(detail::findChildPosition(index, children, hashText("wanted"), "wanted"), nullptr);
    const std::map<uint64_t, size_t> honest{{hashText("other"), 0}};
    EXPECT_EQ(*detail::findChildPosition(honest, children, hashText("other"), "other"), 0u);
}

TEST(MetaDescriptor, RemovingTheFirstOfThreeKeepsTheOthersFindable)
{
    // Removing position 0 moves b to 0 and c to 1, and the name lookups must follow, so the index
    // is kept in step with the shifted positions.
    MetaDescriptor parent = element("p", {property("a", 1), property("b", 2), property("c", 3)});
    parent.removeSubDescriptor("a");
    EXPECT_EQ(describeShape(parent), "p{b:2,c:3}");
    EXPECT_EQ(parent.findSubDescriptor("b"), parent.getSubDescriptor(0));
    EXPECT_EQ(parent.findSubDescriptor("c"), parent.getSubDescriptor(1));
    EXPECT_EQ(parent.findSubDescriptor("a"), nullptr);

    // An unknown name is ignored without throwing.
    parent.removeSubDescriptor("missing");
    EXPECT_EQ(describeShape(parent), "p{b:2,c:3}");
}

TEST(MetaDescriptor, RequiredAndDisabledChildrenFailWhenMissing)
{
    MetaDescriptor parent = element("parent", {element("child", {property("leaf", 1)})});
    EXPECT_EQ(&parent.getRequiredSubDescriptor("child"), parent.getSubDescriptor(0));

    for (const auto& call : std::vector<std::function<void()>>{
             [&] { parent.getRequiredSubDescriptor("nope"); },
             [&] { parent.disableSubDescriptor("nope", true); },
         }) {
        const Result failure = thrownResult(call);
        EXPECT_EQ(failure.getCode(), 6);
        EXPECT_STREQ(failure.getMessage(), "Meta sub descriptor 'nope' was not found in the parent 'parent'.");
    }
}

TEST(MetaDescriptor, DisableReachesDescendantsOnlyWhenRecursive)
{
    MetaDescriptor parent = element("p", {element("c", {property("leaf", 1)})});
    // Without recursion only the parent gets "!"; c and leaf stay enabled.
    parent.disable(false);
    EXPECT_EQ(describeShape(parent), "p!{c{leaf:1}}");
    // Recursive disabling marks c and every descendant, so leaf shows "!" as well.
    parent.disableSubDescriptor("c", true);
    EXPECT_EQ(describeShape(parent), "p!{c!{leaf:1!}}");
}

TEST(MetaDescriptor, MergeTakesFlagsAndValueAndMergesChildrenByName)
{
    MetaDescriptor target = element("target", {element("known", {property("own", 1)}), property("kept", 2)});
    target.setDefaultValue(makePropertyValue(3));
    target.setConstraint(LengthConstraint(1, 2));

    MetaDescriptor known = element("known", {property("extra", 4)});
    known.setOptional(true);
    MetaDescriptor other = element("other", {property("new1", 5), std::move(known), property("new2", 6)});
    other.setMultiple(true);
    other.setChoiceGroup(7);
    target.mergeFrom(other);

    // Flags come from the source (the "*" and "@7"), the target keeps its own name, "known" merges
    // with its namesake (taking its "?" and gaining "extra" after "own"), and the source's
    // unmatched children follow the target's existing ones in source order.
    EXPECT_EQ(describeShape(target), "target*@7{known?{own:1,extra:4},kept:2,new1:5,new2:6}");
    // The source has no default and no constraint, and the merge takes those too, so the target's
    // default 3 and its length constraint are gone.
    EXPECT_FALSE(target.getDefaultValue());
    EXPECT_EQ(describeConstraint(target), "none");
    // new2 sits at position 3, so the merge updated the name index for the children it appended.
    EXPECT_EQ(target.findSubDescriptor("new2"), target.getSubDescriptor(3));
}

TEST(MetaDescriptor, MergeAndCopiesShareDefaultAndConstraint)
{
    MetaDescriptor source = property("p", 1);
    source.setDefaultValue(makePropertyValue(5));
    source.setConstraint(NumericRangeConstraint(makePropertyValue(0), makePropertyValue(9)));

    MetaDescriptor merged("m");
    merged.mergeFrom(source);
    // Merging shares the source's constraint and default objects instead of copying them; the same
    // pointers come back.
    EXPECT_EQ(merged.getConstraintImpl(), source.getConstraintImpl());
    EXPECT_EQ(merged.getDefaultValue().get(), source.getDefaultValue().get());

    MetaDescriptor copy(source);
    EXPECT_EQ(copy.getConstraintImpl(), source.getConstraintImpl());
    // A copy shares the constraint only until it is given its own; replacing it leaves the
    // source's range in place.
    copy.setConstraint(LengthConstraint(0, 4));
    EXPECT_EQ(describeConstraint(source), "range(i32:0..i32:9)");
    EXPECT_EQ(describeConstraint(copy), "length(0..4)");
}

TEST(MetaDescriptor, MergingATreeIntoItselfChangesNothing)
{
    MetaDescriptor tree = element("t", {element("a", {property("x", 1)}), property("b", 2)});
    // With itself as source, each child meets its namesake, so nothing is duplicated or appended.
    tree.mergeFrom(tree);
    EXPECT_EQ(describeShape(tree), "t{a{x:1},b:2}");
}

TEST(MetaDescriptor, DeepCopyIsIndependentOfTheOriginal)
{
    MetaDescriptor original = element("t", {element("a", {property("x", 1)})});
    MetaDescriptor copy(original);
    // The copy's children are copies of their own, so adding below the copied "a" leaves the
    // original's "a" with x alone.
    copy.getRequiredSubDescriptor("a").addSubDescriptor(property("y", 2));
    copy.removeSubDescriptor("missing");
    EXPECT_EQ(describeShape(original), "t{a{x:1}}");
    EXPECT_EQ(describeShape(copy), "t{a{x:1,y:2}}");
}

TEST(Constraints, EnumOutOfRangeValueIsEmpty)
{
    const EnumConstraint constraint({makePropertyValue("a")});
    EXPECT_EQ(constraint.getValueCount(), 1u);
    EXPECT_TRUE(constraint.getValue(0));
    // Past the last value, getValue hands back an empty handle rather than failing.
    EXPECT_FALSE(constraint.getValue(1));
}

TEST(Constraints, RequireConstraintNamesTheDescriptorAndTheKind)
{
    MetaDescriptor ranged = property("level", 1);
    ranged.setConstraint(NumericRangeConstraint(makePropertyValue(0), makePropertyValue(1)));
    // requireConstraint hands back the constraint as the requested kind; here its max is the int
    // 1.
    EXPECT_EQ(TestSupport::describeValue(requireConstraint<INumericRangeConstraint>(ranged).getMax().get()), "i32:1");

    // Asking for a kind the descriptor lacks, or any kind when it has no constraint, throws code 1
    // naming the descriptor's name and the requested kind.
    const Result noEnum = thrownResult([&] { requireConstraint<IEnumConstraint>(ranged); });
    EXPECT_EQ(noEnum.getCode(), 1);
    EXPECT_STREQ(noEnum.getMessage(), "Meta descriptor for tag 'level' does not have "
                                      "'N12QuorImageSdk8Metadata7Reflect15IEnumConstraintE' constraint.");
    const Result noRange = thrownResult([] { requireConstraint<INumericRangeConstraint>(MetaDescriptor("bare")); });
    EXPECT_STREQ(noRange.getMessage(), "Meta descriptor for tag 'bare' does not have "
                                       "'N12QuorImageSdk8Metadata7Reflect23INumericRangeConstraintE' constraint.");
}

// One case: what it shows, the starting enumeration, the text to remove and the expected
// describeConstraint output.
struct RemoveEnumCase {
    const char* behaviour;
    std::vector<SharedPtr<IPropertyValue>> values;
    const char* removed;
    const char* expected;
};

TEST(Constraints, RemoveEnumValueDropsOnlyEqualValues)
{
    // Only string values equal to the removed text go; a null text matches the empty string, and
    // values of other types never match, not even the int 1 against "1" or false against "".
    const std::vector<RemoveEnumCase> cases{
        {"removes every equal text",
         {makePropertyValue("a"), makePropertyValue("b"), makePropertyValue("a")},
         "a",
         "enum(s:b)"},
        {"absent text keeps all", {makePropertyValue("a"), makePropertyValue("b")}, "c", "enum(s:a,s:b)"},
        {"null is the empty text", {makePropertyValue(""), makePropertyValue("x")}, nullptr, "enum(s:x)"},
        {"integers cannot be compared and stay",
         {makePropertyValue(1), makePropertyValue(2L), makePropertyValue(3u)},
         "1",
         "enum(i32:1,i64:2,u32:3)"},
        {"floats and flags stay",
         {makePropertyValue(0.0f), makePropertyValue(false), makePropertyValue("")},
         "",
         "enum(f:0,b:false)"},
    };
    for (const RemoveEnumCase& c : cases) {
        MetaDescriptor descriptor = withEnum(c.values);
        const auto before = descriptor.getConstraintImpl();
        removeEnumValue(descriptor, c.removed);
        EXPECT_EQ(describeConstraint(descriptor), c.expected) << c.behaviour;
        // Even when nothing was removed, the descriptor ends up with a new constraint object
        // rather than the one it had.
        EXPECT_NE(descriptor.getConstraintImpl(), before) << c.behaviour;
    }
}

TEST(Constraints, RemoveEnumValueLeavesCopiesWithTheOldValues)
{
    MetaDescriptor descriptor = withEnum({makePropertyValue("a"), makePropertyValue("b")});
    const MetaDescriptor copy(descriptor);
    removeEnumValue(descriptor, "a");
    // The copy shares the old constraint, and removeEnumValue swaps in a new one on the descriptor
    // instead of editing the shared one, so the copy still sees both values.
    EXPECT_EQ(describeConstraint(copy), "enum(s:a,s:b)");
    EXPECT_EQ(describeConstraint(descriptor), "enum(s:b)");
}

TEST(Constraints, RemoveEnumValueNeedsAnEnumeration)
{
    MetaDescriptor ranged = property("level", 1);
    ranged.setConstraint(NumericRangeConstraint(makePropertyValue(0), makePropertyValue(1)));
    MetaDescriptor bare("bare");
    // A range constraint and no constraint at all both fail with code 1, naming the missing
    // enumeration kind.
    for (MetaDescriptor* descriptor : {&ranged, &bare}) {
        const Result failure = thrownResult([&] { removeEnumValue(*descriptor, "a"); });
        EXPECT_EQ(failure.getCode(), 1);
        EXPECT_NE(std::string(failure.getMessage()).find("'N12QuorImageSdk8Metadata7Reflect15IEnumConstraintE'"),
                  std::string::npos);
    }
}

TEST(Constraints, ChoiceKeyIsTheGroupElseTheNameHash)
{
    MetaDescriptor member("a");
    // Until a choice group is set the key is the hash of the name; after setChoiceGroup(3) it is
    // 3.
    EXPECT_EQ(choiceKey(member), hashText("a"));
    member.setChoiceGroup(3);
    EXPECT_EQ(choiceKey(member), 3u);
}

} // namespace
} // namespace QuorImageSdk::Metadata::Reflect
