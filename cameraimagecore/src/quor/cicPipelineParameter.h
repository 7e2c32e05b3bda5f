#pragma once

#include "quor/cicPipelineName.h"

#include <cstdint>

namespace camera_image_core {

// Which files carry a parameter.
enum PipelineParameterGroup : int32_t {
    ParameterGroupInternal = 0,    // never written to a file
    ParameterGroupLook = 1,        // look files
    ParameterGroupProcessing = 2,  // processing section of the first-generation look file
    ParameterGroupTexture = 3,     // texture files
    ParameterGroupCameraState = 4, // colour temperature, tint, recording size: the pipeline dump
};

// One adjustable quantity of an image core, addressed by its numeric id. The core's registry
// validates and changes values; the record itself checks nothing.
struct PipelineParameter {
    // Bounded parameter: value and defaultValue both start at defaultValue.
    PipelineParameter(int id, int group, bool readOnly, const char* name, double defaultValue, double min, double max);
    // Unbounded parameter: any positive value (min is the smallest positive normal double).
    PipelineParameter(int id, int group, bool readOnly, const char* name, double value);

    // Group 2 when processing is set, else group 1.
    bool matchesLookFileGroup(bool processing) const noexcept;
    // Any non-internal group when anyGroup is set (group is then ignored), else exactly group.
    bool matchesGroup(bool anyGroup, int group) const noexcept;

    int32_t id;
    char name[kPipelineNameCapacity];
    double value;
    double defaultValue;
    double min;
    double max;
    int32_t group;
    bool readOnly; // the value changes only through the core itself
};

// An on/off-style switch of the camera-internal core.
struct PipelineMode {
    PipelineMode(int id, uint8_t value) noexcept
        : id(id)
        , value(value)
    {
    }

    int32_t id;
    uint8_t value;
};

} // namespace camera_image_core
