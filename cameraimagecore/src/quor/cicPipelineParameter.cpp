/*
 * Builds the parameter records and tests which file group each record belongs to, so callers can
 * pick the parameters that a look file or another file carries. Both constructors end in the
 * bounded one, so value and defaultValue start equal.
 */
#include "quor/cicPipelineParameter.h"

#include <limits>

namespace camera_image_core {

PipelineParameter::PipelineParameter(int id, int group, bool readOnly, const char* name, double defaultValue,
                                     double min, double max)
    : id(id)
    , value(defaultValue)
    , defaultValue(defaultValue)
    , min(min)
    , max(max)
    , group(group)
    , readOnly(readOnly)
{
    // The name is copied by copyPipelineName into the record's fixed-size name array.
    copyPipelineName(this->name, name);
}

PipelineParameter::PipelineParameter(int id, int group, bool readOnly, const char* name, double value)
    : PipelineParameter(id, group, readOnly, name, value, std::numeric_limits<double>::min(),
                        std::numeric_limits<double>::max())
{
}

bool PipelineParameter::matchesLookFileGroup(bool processing) const noexcept
{
    return group == (processing ? ParameterGroupProcessing : ParameterGroupLook);
}

bool PipelineParameter::matchesGroup(bool anyGroup, int group) const noexcept
{
    // Example: a group 3 record matches any request when anyGroup is set, and a group 0 record
    // never does then; with anyGroup clear, group 0 matches a request for group 0.
    return anyGroup ? this->group != ParameterGroupInternal : this->group == group;
}

} // namespace camera_image_core
