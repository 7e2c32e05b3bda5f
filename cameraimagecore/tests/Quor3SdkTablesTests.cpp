/*
 * Checks the SDK parameter and node tables against fixed expectations. The parameter tests cover
 * the table size, unique ids, the split into groups, name rules, bounds and the read-only and
 * fixed flags, plus how the camera type changes two entries. The node tests cover
 * parent-before-child order, each node's class, category, name and alias, and the two auxiliary
 * nodes. Each test builds its own table, so the tests share no state. parameterOf picks single
 * entries out of a parameter table by id.
 */
#include "quor3Sdk/cicQuor3SDKNodeTable.h"
#include "quor3Sdk/cicQuor3SDKParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using namespace camera_image_core;

namespace {

// Returns the first parameter with the given id; callers pass ids that the table is expected to
// contain.
const PipelineParameter& parameterOf(const std::vector<std::shared_ptr<PipelineParameter>>& parameters, int id)
{
    const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p->id == id; });
    // EXPECT rather than ASSERT, because the gtest ASSERT macros can only be used in functions
    // returning void.
    EXPECT_NE(found, parameters.end()) << id;
    return **found;
}

TEST(Quor3SdkParameterTable, NinetyUniqueParametersSplitIntoTheFourGroups)
{
    // Camera type 5 is below 10, so it selects the 3200 exposure limit, as the next test shows.
    const auto parameters = makeQuor3SdkParameters(5);
    ASSERT_EQ(parameters.size(), 90U);
    std::set<int> ids;
    std::map<int, int> perGroup;
    for (const auto& p : parameters) {
        // set::insert returns false in its second member when the id is already present, which
        // flags a duplicate.
        EXPECT_TRUE(ids.insert(p->id).second) << "duplicate id " << p->id;
        ++perGroup[p->group];
        EXPECT_LT(std::strlen(p->name), 63U) << p->id;
        EXPECT_EQ(std::strncmp(p->name, "quor3SDK", 8), 0) << p->id;
        // A freshly built table has every value equal to its default.
        EXPECT_EQ(p->value, p->defaultValue) << p->id;
    }
    // 6 + 34 + 17 + 33 = 90, which matches the size asserted above, so no parameter lies outside
    // groups 0 to 3.
    EXPECT_EQ(perGroup, (std::map<int, int>{{0, 6}, {1, 34}, {2, 17}, {3, 33}}));
    EXPECT_EQ(parameters.front()->id, 1001);
    EXPECT_STREQ(parameters.front()->name, "quor3SDKExposureIndex");
    EXPECT_EQ(parameters[29]->id, 9003);
    // Index 43 holding 8008 and index 44 holding 8010 pin the order and show that no 8009 sits
    // between them.
    EXPECT_EQ(parameters[43]->id, 8008);
    EXPECT_EQ(parameters[44]->id, 8010);
    EXPECT_EQ(parameters.back()->id, 10005);
    EXPECT_STREQ(parameters.back()->name, "quor3SDKNoiseMultCr");
}

TEST(Quor3SdkParameterTable, CameraTypeSelectsExposureLimitAndDesaturationDefault)
{
    struct Case {
        int cameraType;
        double exposureMax;
        double desaturation;
    };
    // The camera type is compared unsigned: a negative one counts as a large one.
    for (const Case c : {Case{0, 3200, 0.5}, Case{5, 3200, 0.5}, Case{9, 3200, 0.5}, Case{10, 6400, 2},
                         Case{11, 6400, 2}, Case{-1, 6400, 2}}) {
        // Types 0, 5 and 9 give 3200 and 0.5, while 10, 11 and -1 give 6400 and 2, so the switch
        // happens at 10.
        const auto parameters = makeQuor3SdkParameters(c.cameraType);
        const PipelineParameter& exposure = parameterOf(parameters, 1001);
        EXPECT_EQ(exposure.max, c.exposureMax) << c.cameraType;
        // The minimum, the current exposure and the desaturation maximum are the same for every
        // camera type.
        EXPECT_EQ(exposure.min, 160);
        EXPECT_EQ(exposure.value, 800);
        const PipelineParameter& desaturation = parameterOf(parameters, 3101);
        EXPECT_EQ(desaturation.defaultValue, c.desaturation) << c.cameraType;
        EXPECT_EQ(desaturation.value, c.desaturation) << c.cameraType;
        EXPECT_EQ(desaturation.max, 500);
    }
}

TEST(Quor3SdkParameterTable, ReadOnlyFixedAndUnboundedEntries)
{
    const auto parameters = makeQuor3SdkParameters(10);
    // 3204, 3214, 3221, 3231, 8001 and 8002 are in both sets, so they are read-only and also
    // pinned to one value; 1210 to 1216 are fixed but writable.
    const std::set<int> readOnly = {2002, 2004, 2005, 3204, 3214, 3221, 3231, 6001, 6002, 8001, 8002};
    const std::set<int> fixed = {1210, 1211, 1212, 1213, 1214, 1215, 1216, 3204, 3214, 3215, 3221, 3231, 8001, 8002};
    for (const auto& p : parameters) {
        EXPECT_EQ(p->readOnly, readOnly.count(p->id) == 1) << p->id;
        // The normalisation gain and offset are left out here because they have no finite bounds;
        // they are checked below.
        if (p->id == 6001 || p->id == 6002) {
            continue;
        }
        // min equals max exactly when the id is in the fixed set.
        EXPECT_EQ(p->min == p->max, fixed.count(p->id) == 1) << p->id;
        EXPECT_GE(p->defaultValue, p->min) << p->id;
        EXPECT_LE(p->defaultValue, p->max) << p->id;
    }
    // The normalisation gain and offset are made unbounded.
    const PipelineParameter& gain = parameterOf(parameters, 6001);
    // A parameter built without explicit bounds provides the constructor's default limits, which
    // serve as the reference for unbounded.
    const PipelineParameter unbounded(6001, 0, true, "x", 1.0);
    EXPECT_EQ(gain.min, unbounded.min);
    EXPECT_EQ(gain.max, unbounded.max);
    EXPECT_EQ(gain.value, 1);
    EXPECT_EQ(parameterOf(parameters, 6002).value, 0);
    EXPECT_EQ(parameterOf(parameters, 3204).value, 0.2784);
    EXPECT_EQ(parameterOf(parameters, 8002).value, 0.5);
    EXPECT_EQ(parameterOf(parameters, 10003).value, 0.8);
    EXPECT_EQ(parameterOf(parameters, 10004).value, 1.6);
}

TEST(Quor3SdkNodeTable, TwentyEightNodesEachAfterItsParent)
{
    const auto nodes = makeQuor3SdkNodes();
    ASSERT_EQ(nodes.size(), 28U);
    std::set<int> seen;
    for (const auto& node : nodes) {
        // Parent id 0 marks a root; every other node must come after its parent, so the list is in
        // topological order.
        if (node->parentId != 0) {
            EXPECT_EQ(seen.count(node->parentId), 1U) << node->id << " registered before its parent";
        }
        EXPECT_TRUE(seen.insert(node->id).second) << "duplicate id " << node->id;
        // Every node starts with a change counter of 0.
        EXPECT_EQ(node->changeCount, 0);
    }
    EXPECT_EQ(nodes.front()->id, 21);
    EXPECT_EQ(nodes.back()->id, 50);
    EXPECT_EQ(nodes.back()->parentId, 0);
}

TEST(Quor3SdkNodeTable, NodesCarryClassCategoryNameAndAlias)
{
    struct Case {
        int id;
        const char* typeName;
        int parent;
        int category;
        const char* name;
        const char* alias;
    };
    // One row per sampled node; parent 0 means a root.
    const Case cases[] = {
        {21, "PipelineNodeSarn2", 0, 0x121, "quor3SDKSarn2", "sarn2"},
        {2, "PipelineNodeRgbGain", 201, 0x21, "quor3SDKRgbBalance", "whitebalance"},
        {206, "PipelineNodeLut", 205, 0x10, "quor3SDKDebQlutSmooth13to18", "vemo_inverse_qlut_smooth"},
        {22, "PipelineNodeTbcc", 203, 0x125, "quor3SDKTableBasedColorCorrection", "tbcc"},
        {31, "PipelineNodeYcbcrNoiseLut", 26, 0x123, "quor3SDKYcbcrAfaSwLut", "mainscaler_sigma_lut"},
        {33, "PipelineNodeScalerAFA", 32, 0x110, "quor3SDKAfaMainScalerVertical", "mainscaler_vertical"},
        {39, "PipelineNodeScalerLIFA", 34, 0x110, "quor3SDKLifaMainScalerSecondStageHorizontal",
         "mainscaler_second_step_horizontal"},
        {37, "PipelineNodeLut", 40, 0x20, "quor3SDKCdlLut", "undefined"},
        {204, "PipelineNode3DLut", 40, 0x30, "quor3SDKMasterLutCdl", "undefined"},
        {11, "PipelineNodeGainOffset", 41, 0x23, "quor3SDKNormalization", "undefined"},
        {44, "PipelineNodeRgbMatrix", 42, 0x31, "quor3SDKRuga4ToAcesMatrix", "scenelinear_matrix"},
    };
    const auto nodes = makeQuor3SdkNodes();
    for (const Case& c : cases) {
        const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n->id == c.id; });
        ASSERT_NE(found, nodes.end()) << c.id;
        const PipelineNodeBase& node = **found;
        EXPECT_STREQ(node.typeName, c.typeName) << c.id;
        EXPECT_EQ(node.parentId, c.parent) << c.id;
        EXPECT_EQ(node.category, c.category) << c.id;
        EXPECT_STREQ(node.name, c.name) << c.id;
        EXPECT_STREQ(node.alias, c.alias) << c.id;
    }
    // Node 37 is the only LUT node delivering an RGB LUT.
    const auto rgbLuts = std::count_if(nodes.begin(), nodes.end(), [](const auto& n) {
        // The category separates the RGB LUT from other LUT nodes; for example, node 206 is also a
        // PipelineNodeLut but has category 0x10.
        return std::strcmp(n->typeName, "PipelineNodeLut") == 0 && n->category == 0x20;
    });
    EXPECT_EQ(rgbLuts, 1);
}

TEST(Quor3SdkNodeTable, AuxiliaryNodesFeedTheMasterAndTransformationLutsFromNode34)
{
    // The auxiliary nodes are a separate list and are not among the 28 main nodes.
    const auto auxiliary = makeQuor3SdkAuxiliaryNodes();
    ASSERT_EQ(auxiliary.size(), 2U);
    EXPECT_EQ(auxiliary[0]->id, 10);
    EXPECT_EQ(auxiliary[1]->id, 41);
    for (const auto& node : auxiliary) {
        // Node 34 is in the main table, since it is the parent of node 39 there.
        EXPECT_EQ(node->parentId, 34);
        EXPECT_EQ(node->category, 0x30);
        EXPECT_STREQ(node->name, "undefined");
        EXPECT_STREQ(node->alias, "undefined");
    }
}

} // namespace
