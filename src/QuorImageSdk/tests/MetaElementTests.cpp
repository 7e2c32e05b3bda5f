/*
 * Tests IMetaElement, a tagged node that holds named property values in the order they were first
 * set and an ordered list of sub elements. It covers lookup by name, tag occurrence and index;
 * removal; sharing of values and of sub elements through handles; refusing cycles; cloning; the
 * tree hash; and merging. Two more properties are tested: a setProperty that runs out of memory
 * leaves the element as it was, and releasing, cloning, hashing and merging a chain 100,000 levels
 * deep work on a 1 MiB stack, so none of them recurses once per level.
 */
#include "RefusedAllocations.h"
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using TestSupport::thrownResult;

// The element's property names in list order.
std::vector<std::string> propertyNames(const IMetaElement& element)
{
    std::vector<std::string> names;
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; element.getPropertyAt(i, name, value); ++i) {
        names.emplace_back(name);
    }
    return names;
}

// The element's sub element tags in list order.
std::vector<std::string> subElementTags(const IMetaElement& element)
{
    std::vector<std::string> tags;
    for (size_t i = 0; i < element.getSubElementCount(); ++i) {
        tags.emplace_back(element.getSubElement(i)->getTag());
    }
    return tags;
}

int intProperty(const IMetaElement& element, const char* name)
{
    return element.getRequiredPropertyAs<int>(name);
}

// A property value that records its name when it is destroyed.
class LoggedValue final : public IPropertyValue {
public:
    // Holds a reference to the caller's log, which must outlive the value.
    LoggedValue(std::vector<std::string>& log, const char* name)
        : m_log(log)
        , m_name(name)
    {
    }
    // Logging happens when the value is destroyed, so the log shows the order in which an
    // element's values are let go.
    void destroy() override
    {
        m_log.push_back(m_name);
        delete this;
    }
    int getTypeCategory() const override { return PropertyTypeCategoryBool; }
    const char* getTypeName() const override { return "Bool"; }
    void accept(IPropertyValueVisitor& visitor) const override { visitor.visit(true); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(MetaElement, PropertiesKeepTheOrderInWhichTheirNamesWereFirstSet)
{
    const SharedPtr<IMetaElement> element = createMetaElement("root");
    const SharedPtr<IPropertyValue> one = makePropertyValue(1);
    element->setProperty("a", one);
    element->setProperty("b", makePropertyValue(2));
    element->setProperty("c", makePropertyValue(3));
    element->setProperty("a", makePropertyValue(4));
    // Setting "a" again replaces its value but keeps its first place; it does not move to the end.
    EXPECT_EQ(propertyNames(*element), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(intProperty(*element, "a"), 4);

    // Names are compared whole and case-sensitively.
    EXPECT_FALSE(element->getProperty("A"));
    EXPECT_FALSE(element->getProperty("ab"));

    EXPECT_TRUE(element->removeProperty("a"));
    // Removing a name that is gone already returns false.
    EXPECT_FALSE(element->removeProperty("a"));
    EXPECT_EQ(propertyNames(*element), (std::vector<std::string>{"b", "c"}));
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    ASSERT_TRUE(element->getPropertyAt(0, name, value));
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(element->getPropertyCount(), 2u);

    // After a removal, the later names are still found in their new places.
    element->setProperty("c", makePropertyValue(5));
    element->setProperty("a", makePropertyValue(6));
    // "c" was still there and stays put; "a" had been removed, so it comes back as a new name at
    // the end.
    EXPECT_EQ(propertyNames(*element), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(intProperty(*element, "b"), 2);
    EXPECT_EQ(intProperty(*element, "c"), 5);
    EXPECT_TRUE(element->removeProperty("c"));
    EXPECT_EQ(intProperty(*element, "a"), 6);
    EXPECT_EQ(propertyNames(*element), (std::vector<std::string>{"b", "a"}));
}

// Properties are found by name however many an element holds, through additions, replacements and
// removals that take it across the count from which it keeps an index and back, and a setProperty
// refused any of its allocations throws the out-of-memory Result and leaves the element as it was. The oracle
// is a list of names and values in their order, against seeded random operations.
TEST(MetaElement, PropertiesAreFoundThroughAnyOrderOfChangesAndRefusals)
{
    const SharedPtr<IMetaElement> element = createMetaElement("root");
    std::vector<std::pair<std::string, int>> expected;
    // Compares the element with the oracle: count, names in order, each value, and for p0 to p23
    // whether getProperty finds it. Names are drawn from p0 to p19 only, so p20 to p23 check that
    // absent names are never found.
    const auto check = [&](const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(element->getPropertyCount(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const char* name = nullptr;
            SharedPtr<IPropertyValue> value;
            ASSERT_TRUE(element->getPropertyAt(i, name, value));
            EXPECT_EQ(name, expected[i].first);
            EXPECT_EQ(intProperty(*element, expected[i].first.c_str()), expected[i].second);
        }
        for (int absent = 0; absent < 24; ++absent) {
            const std::string name = "p" + std::to_string(absent);
            const bool held =
                std::any_of(expected.begin(), expected.end(), [&](const auto& p) { return p.first == name; });
            EXPECT_EQ(static_cast<bool>(element->getProperty(name.c_str())), held) << name;
        }
    };
    // A fixed seed makes every run take the same steps.
    std::mt19937 random(7);
    // Removals that leave 8 properties of 9 (an element of more keeps an index).
    int crossingsDown = 0;
    for (int step = 0; step < 400; ++step) {
        const std::string name = "p" + std::to_string(random() % 20);
        const auto held =
            std::find_if(expected.begin(), expected.end(), [&](const auto& p) { return p.first == name; });
        // Adding more than removing for a hundred steps, then the other way round.
        if (random() % 4 < (step / 100 % 2 == 0 ? 1u : 3u)) {
            const bool wasHeld = held != expected.end();
            EXPECT_EQ(element->removeProperty(name.c_str()), wasHeld);
            if (wasHeld) {
                expected.erase(held);
            }
            // Counted only when a real removal brings the count from 9 to 8, so the final check
            // proves the element gave up its index at least once.
            crossingsDown += wasHeld && expected.size() == 8 ? 1 : 0;
            check("after removing " + name);
            continue;
        }
        const int value = step;
        const SharedPtr<IPropertyValue> made = makePropertyValue(value);
        bool reached = true;
        // Each pass refuses one allocation further on, counting from the first. A pass that throws
        // must leave the element exactly as the oracle says, and the first pass that does not
        // throw ends the loop.
        for (size_t refused = 1; reached; ++refused) {
            try {
                reached =
                    TestSupport::runWithAllocationRefused(refused, [&] { element->setProperty(name.c_str(), made); });
            } catch (const QuorImageSdk::Result& shortage) {
                // A refusal has to surface as the out-of-memory Result, not as some other failure.
                EXPECT_EQ(shortage.getCode(), QuorImageSdk::Result::outOfMemory().getCode());
                check("after refusing allocation " + std::to_string(refused) + " of setting " + name);
                continue;
            }
            // Done: undo it the way the next try must find it again.
            if (held == expected.end()) {
                element->removeProperty(name.c_str());
            }
            break;
        }
        // Now the value is set for real; a held name keeps its place in the oracle, while a new
        // one goes to the end.
        element->setProperty(name.c_str(), made);
        if (held != expected.end()) {
            held->second = value;
        } else {
            expected.emplace_back(name, value);
        }
        check("after setting " + name);
    }
    EXPECT_GT(crossingsDown, 0);
}

TEST(MetaElement, PropertyValuesAreSharedNotCopied)
{
    const SharedPtr<IMetaElement> element = createMetaElement("root");
    const SharedPtr<IPropertyValue> value = makePropertyValue("text");
    element->setProperty("k", value);
    EXPECT_EQ(element->getProperty("k").get(), value.get());
    // Setting the stored value again keeps it alive.
    element->setProperty("k", element->getProperty("k"));
    EXPECT_EQ(element->getProperty("k").get(), value.get());
}

TEST(MetaElement, GetPropertyAtBeyondTheCountLeavesItsOutputsUnchanged)
{
    const SharedPtr<IMetaElement> element = createMetaElement("root");
    element->setProperty("k", makePropertyValue(1));
    const char* sentinel = "unchanged";
    const SharedPtr<IPropertyValue> held = makePropertyValue(9);
    // size_t(-1) is the largest index, so even the extreme cannot reach a value.
    for (size_t index : {size_t(1), size_t(2), size_t(-1)}) {
        const char* name = sentinel;
        SharedPtr<IPropertyValue> value = held;
        EXPECT_FALSE(element->getPropertyAt(index, name, value)) << index;
        EXPECT_EQ(name, sentinel);
        EXPECT_EQ(value.get(), held.get());
    }
}

TEST(MetaElement, SettingAnEmptyValueChangesNothing)
{
    const SharedPtr<IMetaElement> element = createMetaElement("root");
    const SharedPtr<IPropertyValue> value = makePropertyValue(1);
    element->setProperty("kept", value);
    const uint64_t hashBefore = computeMetaElementHash(*element);

    // An empty handle is ignored: it neither clears "kept" nor adds "new".
    element->setProperty("kept", SharedPtr<IPropertyValue>());
    element->setProperty("new", SharedPtr<IPropertyValue>());

    EXPECT_EQ(propertyNames(*element), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(element->getProperty("kept").get(), value.get());
    // Readers of every stored value still work.
    EXPECT_EQ(computeMetaElementHash(*element), hashBefore);
    const SharedPtr<IMetaElement> target = createMetaElement("target");
    EXPECT_TRUE(mergeMetaElements(*target, *element).isSuccess());
    EXPECT_EQ(propertyNames(*target), (std::vector<std::string>{"kept"}));
}

TEST(MetaElement, SubElementsAreFoundByIndexAndByTagOccurrence)
{
    const SharedPtr<IMetaElement> root = createMetaElement("root");
    IMetaElement* firstA = root->addSubElement("a");
    IMetaElement* b = root->addSubElement("b");
    IMetaElement* secondA = root->addSubElement("a");
    const IMetaElement& constRoot = *root;

    EXPECT_EQ(root->getSubElementCount(), 3u);
    EXPECT_EQ(root->getSubElementCount("a"), 2u);
    EXPECT_EQ(root->getSubElementCount("A"), 0u);
    EXPECT_EQ(root->getSubElement("a", 0), firstA);
    EXPECT_EQ(root->getSubElement("a", 1), secondA);
    EXPECT_EQ(constRoot.getSubElement("a", 1), secondA);
    // Asking for a third "a" gives null, as does index 3 with three sub elements, on both the
    // const and the non-const overloads.
    EXPECT_EQ(root->getSubElement("a", 2), nullptr);
    EXPECT_EQ(root->getSubElement(1), b);
    EXPECT_EQ(constRoot.getSubElement(2), secondA);
    EXPECT_EQ(root->getSubElement(3), nullptr);
    EXPECT_EQ(constRoot.getSubElement(3), nullptr);
    EXPECT_STREQ(secondA->getTag(), "a");
}

TEST(MetaElement, RemovingSubElementsKeepsTheOrderOfTheRest)
{
    const SharedPtr<IMetaElement> root = createMetaElement("root");
    for (const char* tag : {"a", "b", "a", "c"}) {
        root->addSubElement(tag);
    }
    IMetaElement* secondA = root->getSubElement("a", 1);
    secondA->setProperty("marker", makePropertyValue(1));

    EXPECT_TRUE(root->removeSubElement("a", 0));
    EXPECT_EQ(subElementTags(*root), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(root->getSubElement("a", 0), secondA);
    // After the first "a" is removed only one "a" is left, so occurrence 1 no longer exists and
    // the call returns false.
    EXPECT_FALSE(root->removeSubElement("a", 1));
    EXPECT_FALSE(root->removeSubElement(3));
    EXPECT_TRUE(root->removeSubElement(0));
    EXPECT_EQ(subElementTags(*root), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(intProperty(*root->getSubElement(0), "marker"), 1);
}

TEST(MetaElement, AddingByHandleSharesTheElementAndAnEmptyHandleAddsNothing)
{
    const SharedPtr<IMetaElement> root = createMetaElement("root");
    // An empty handle is ignored, so the count stays at 0.
    root->addSubElement(SharedPtr<IMetaElement>());
    EXPECT_EQ(root->getSubElementCount(), 0u);

    SharedPtr<IMetaElement> shared = createMetaElement("shared");
    root->addSubElement(shared);
    IMetaElement* other = root->addSubElement("other");
    // The same element now hangs below two parents; both return the same pointer, not copies.
    other->addSubElement(shared);
    EXPECT_EQ(root->getSubElement(0), shared.get());
    EXPECT_EQ(other->getSubElement(0), shared.get());

    // The parent keeps the element alive once the caller lets go.
    IMetaElement* borrowed = shared.get();
    shared.reset();
    borrowed->setProperty("k", makePropertyValue(5));
    EXPECT_EQ(intProperty(*other->getSubElement(0), "k"), 5);
}

TEST(MetaElement, AnElementCannotBeAddedBeneathItselfOrItsDescendants)
{
    const SharedPtr<IMetaElement> root = createMetaElement("root");
    IMetaElement* child = root->addSubElement("child");
    IMetaElement* grandchild = child->addSubElement("grandchild");
    // A clone shares nothing with the tree and may go anywhere.
    const SharedPtr<IMetaElement> rootCopy = root->clone(nullptr);
    // rootCopy now lies below grandchild, so its sub element copied from child is itself a
    // descendant of root, which the fourth case uses.
    grandchild->addSubElement(rootCopy);
    const uint64_t hashBefore = computeMetaElementHash(*root);

    struct Case {
        const char* name;
        IMetaElement* parent;
    };
    const Case cases[] = {
        {"root beneath itself", root.get()},
        {"root beneath its child", child},
        {"root beneath its grandchild", grandchild},
        {"root beneath a sub element of a nested clone of itself", rootCopy->getSubElement(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t countBefore = c.parent->getSubElementCount();
        EXPECT_EQ(thrownResult([&] { c.parent->addSubElement(root); }),
                  Result(ResultCodeInvalidArgument,
                         "Cannot add meta element 'root' beneath itself or beneath one of its own sub elements."));
        // Each refused add leaves the parent's count unchanged, and the hash below shows the whole
        // tree unchanged too.
        EXPECT_EQ(c.parent->getSubElementCount(), countBefore);
    }
    EXPECT_EQ(computeMetaElementHash(*root), hashBefore);
}

TEST(MetaElement, CloneCopiesTheTreeAndSharesTheValues)
{
    const SharedPtr<IMetaElement> original = createMetaElement("root");
    original->setProperty("x", makePropertyValue(1));
    original->setProperty("y", makePropertyValue("text"));
    IMetaElement* sub = original->addSubElement("sub");
    sub->setProperty("z", makePropertyValue(2.5f));
    sub->addSubElement("leaf");

    // The tag passed to clone replaces the copy's tag; the structure is copied while the value
    // objects are shared.
    const SharedPtr<IMetaElement> copy = original->clone("renamed");
    EXPECT_STREQ(copy->getTag(), "renamed");
    EXPECT_STREQ(original->getTag(), "root");
    EXPECT_EQ(propertyNames(*copy), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(copy->getProperty("y").get(), original->getProperty("y").get());
    IMetaElement* subCopy = copy->getSubElement(0);
    ASSERT_NE(subCopy, nullptr);
    EXPECT_NE(subCopy, sub);
    EXPECT_STREQ(subCopy->getTag(), "sub");
    EXPECT_EQ(subCopy->getProperty("z").get(), sub->getProperty("z").get());
    EXPECT_STREQ(subCopy->getSubElement(0)->getTag(), "leaf");

    // Every change below is made to the copy alone; the checks that follow show the original
    // untouched.
    copy->setProperty("x", makePropertyValue(9));
    copy->removeProperty("y");
    subCopy->addSubElement("extra");
    copy->removeSubElement(0);
    EXPECT_EQ(intProperty(*original, "x"), 1);
    EXPECT_EQ(propertyNames(*original), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(subElementTags(*original), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(subElementTags(*sub), (std::vector<std::string>{"leaf"}));
}

struct NamedInt {
    const char* name;
    int value;
};

// A root with the given int properties and empty sub elements of the given tags, in order.
SharedPtr<IMetaElement> buildTree(const std::vector<NamedInt>& properties, const std::vector<const char*>& tags)
{
    SharedPtr<IMetaElement> root = createMetaElement("root");
    for (const NamedInt& property : properties) {
        root->setProperty(property.name, makePropertyValue(property.value));
    }
    for (const char* tag : tags) {
        // Each sub element gets a property r holding its own tag, so sub elements in another order
        // also differ in content.
        root->addSubElement(tag)->setProperty("r", makePropertyValue(tag));
    }
    return root;
}

TEST(MetaElement, TreeHashFollowsContentAndOrder)
{
    const SharedPtr<IMetaElement> tree = buildTree({{"p", 1}, {"q", 2}}, {"a", "b"});
    const uint64_t hash = computeMetaElementHash(*tree);

    EXPECT_EQ(computeMetaElementHash(*buildTree({{"p", 1}, {"q", 2}}, {"a", "b"})), hash);
    EXPECT_EQ(computeMetaElementHash(*tree->clone(nullptr)), hash);
    // A null tag keeps the original's tag, so clone(nullptr) and clone("root") hash alike, and a
    // different tag changes the hash.
    EXPECT_EQ(computeMetaElementHash(*tree->clone("root")), hash);
    EXPECT_NE(computeMetaElementHash(*tree->clone("other")), hash);
    // Swapping the order of properties or of sub elements changes the hash, as does changing a
    // single value.
    EXPECT_NE(computeMetaElementHash(*buildTree({{"q", 2}, {"p", 1}}, {"a", "b"})), hash);
    EXPECT_NE(computeMetaElementHash(*buildTree({{"p", 1}, {"q", 2}}, {"b", "a"})), hash);
    EXPECT_NE(computeMetaElementHash(*buildTree({{"p", 1}, {"q", 3}}, {"a", "b"})), hash);
}

TEST(MetaElement, DestroyReleasesSubElementsInOrderBeforeItsOwnValues)
{
    std::vector<std::string> log;
    SharedPtr<IMetaElement> root = createMetaElement("root");
    root->setProperty("p", SharedPtr<IPropertyValue>(new LoggedValue(log, "root p")));
    root->setProperty("q", SharedPtr<IPropertyValue>(new LoggedValue(log, "root q")));
    root->addSubElement("a")->setProperty("v", SharedPtr<IPropertyValue>(new LoggedValue(log, "a v")));
    IMetaElement* b = root->addSubElement("b");
    b->setProperty("v", SharedPtr<IPropertyValue>(new LoggedValue(log, "b v")));
    b->addSubElement("c")->setProperty("v", SharedPtr<IPropertyValue>(new LoggedValue(log, "c v")));

    root.reset();
    // Depth first: each sub element, in order, is released with its own sub elements ("c" before
    // "b"'s own value) before the element's own values go, in property order.
    EXPECT_EQ(log, (std::vector<std::string>{"a v", "c v", "b v", "root p", "root q"}));
}

// Runs call on a new thread with a stack of 1 MiB, so that a call whose stack grows with a
// tree's depth fails whatever stack limit the test runs under.
void runOnSmallStack(const std::function<void()>& call)
{
    // An ASSERT failing in this void function returns at once, so the thread is never created or
    // joined.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // 1 << 20 bytes is the 1 MiB stack.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // pthread_create takes a non-const void*; the lambda casts it straight back and only calls it.
    // The attributes are no longer needed once creation has returned.
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&call));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    // Joining makes the call finish before the caller reads anything it set.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// Appends a chain of levels sub elements below element, made by tag and by handle in turn, and
// returns the lowest.
IMetaElement* appendChain(IMetaElement& element, int levels)
{
    IMetaElement* bottom = &element;
    for (int level = 0; level < levels; ++level) {
        // Even levels are added by tag, which returns the new element.
        if (level % 2 == 0) {
            bottom = bottom->addSubElement("byTag");
            continue;
        }
        SharedPtr<IMetaElement> sub = createMetaElement("byHandle");
        IMetaElement* next = sub.get();
        // The handle is moved into the parent, which now keeps it alive, so the raw pointer next
        // stays valid as the new bottom.
        bottom->addSubElement(std::move(sub));
        bottom = next;
    }
    return bottom;
}

// A chain of 100,000 sub elements overflowed the stack when each element released its sub
// elements from its destructor. Half of it hangs below an element that another handle keeps.
TEST(MetaElement, ReleasingADeepTreeTakesNoStackInProportionToItsDepth)
{
    constexpr int kHalfDepth = 50000;
    std::vector<std::string> log;
    SharedPtr<IMetaElement> root = createMetaElement("root");
    SharedPtr<IMetaElement> kept = createMetaElement("kept");
    appendChain(*kept, kHalfDepth)->setProperty("v", SharedPtr<IPropertyValue>(new LoggedValue(log, "kept bottom")));
    IMetaElement* middle = appendChain(*root, kHalfDepth);
    middle->setProperty("v", SharedPtr<IPropertyValue>(new LoggedValue(log, "middle")));
    // kept, held by another handle as well, hangs below middle and before "after", so the release
    // must pass it by and go on to "after".
    middle->addSubElement(kept);
    middle->addSubElement("after")->setProperty("v", SharedPtr<IPropertyValue>(new LoggedValue(log, "after")));

    runOnSmallStack([&] { root.reset(); });
    // "after" is released before middle's own value, which fits the order sub elements first;
    // kept's chain is not touched because the test still holds kept.
    EXPECT_EQ(log, (std::vector<std::string>{"after", "middle"})) << "the kept element's tree stays";
    // kept still has its chain of 50,000 below it; releasing it next logs its bottom value.
    ASSERT_EQ(kept->getSubElementCount(), 1u);
    runOnSmallStack([&] { kept.reset(); });
    EXPECT_EQ(log, (std::vector<std::string>{"after", "middle", "kept bottom"}));
}

// The lowest element of a chain of single sub elements.
const IMetaElement* bottomOf(const IMetaElement& element)
{
    const IMetaElement* bottom = &element;
    while (bottom->getSubElementCount() > 0) {
        bottom = bottom->getSubElement(0);
    }
    return bottom;
}

// Clone, hash and merge walked the tree recursively: a chain of 100,000 sub elements overflowed
// the stack in each.
TEST(MetaElement, DeepTreesAreClonedHashedAndMergedWithoutStackInProportionToTheirDepth)
{
    constexpr int kDepth = 100000;
    SharedPtr<IMetaElement> tree = createMetaElement("root");
    appendChain(*tree, kDepth)->setPropertyAs("v", 1);
    SharedPtr<IMetaElement> copy;
    // Cloning 100,000 levels runs on the small stack; the copy's bottom holds v and is a new
    // element, not the original's.
    runOnSmallStack([&] { copy = tree->clone("copy"); });
    ASSERT_TRUE(copy);
    EXPECT_EQ(intProperty(*bottomOf(*copy), "v"), 1);
    EXPECT_NE(bottomOf(*copy), bottomOf(*tree));

    uint64_t treeHash = 0;
    uint64_t copyHash = 0;
    runOnSmallStack([&] {
        treeHash = computeMetaElementHash(*tree);
        // The copy is cloned again under the tag "root" because the hash includes the root's tag.
        copyHash = computeMetaElementHash(*copy->clone("root"));
    });
    EXPECT_EQ(copyHash, treeHash);

    SharedPtr<IMetaElement> source = createMetaElement("root");
    appendChain(*source, kDepth)->setPropertyAs("w", 2);
    Result merged;
    // Both chains alternate the tags byTag and byHandle in step, so each level merges with its
    // namesake and the bottom ends up with both v and w.
    runOnSmallStack([&] { merged = mergeMetaElements(*tree, *source); });
    EXPECT_TRUE(merged.isSuccess()) << merged.getMessage();
    EXPECT_EQ(intProperty(*bottomOf(*tree), "v"), 1);
    EXPECT_EQ(intProperty(*bottomOf(*tree), "w"), 2);
    // Releasing all three deep trees also runs on the small stack, since a release of 100,000
    // levels would otherwise fall back on the main thread's larger stack.
    runOnSmallStack([&] {
        tree.reset();
        copy.reset();
        source.reset();
    });
}

TEST(MetaElement, CreatingWithANullTagThrowsALogicError)
{
    // A null tag throws std::logic_error, both when creating an element and when adding a sub
    // element by tag, and the failed add leaves the count at 0.
    EXPECT_THROW(createMetaElement(nullptr), std::logic_error);
    const SharedPtr<IMetaElement> root = createMetaElement("root");
    EXPECT_THROW(root->addSubElement(static_cast<const char*>(nullptr)), std::logic_error);
    EXPECT_EQ(root->getSubElementCount(), 0u);
}

} // namespace
} // namespace QuorImageSdk::Metadata
