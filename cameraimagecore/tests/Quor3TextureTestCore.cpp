/*
 * Backs a small test core with a plain list of shared parameters, a fixed matrix, a four-entry
 * array of active filterbank IDs and a set of supported (effect, channel, ID) pairs, so the
 * texture file reader and writer can run without a real pipeline. Parameter lookups scan the list
 * by id. setParamClamped keeps each value inside that parameter's own min and max, and lets 1201
 * overwrite 1202 and 1203. The active IDs are read by effect and channel, and a texture file
 * replaces all four in bank order. getNoiseModelVersion throws while the stored version is
 * negative.
 */
#include "Quor3TextureTestCore.h"

#include "error/cicExceptions.h"

#include <algorithm>

namespace TestSupport {

using namespace camera_image_core;

Quor3TextureTestCore::Quor3TextureTestCore()
{
    // The list order is what getParameters hands out, so 1202 comes ahead of 1201 for anything
    // walking it. The look parameter starts at 1.0, the texture ones at 0.0 within 0 to 9.
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(1, ParameterGroupInternal, false, "internal", 0.0, 0.0, 1.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(1202, ParameterGroupTexture, false, "sarnA", 0.0, 0.0, 9.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(1201, ParameterGroupTexture, false, "preset", 0.0, 0.0, 9.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(10006, ParameterGroupLook, false, "look", 1.0, 0.0, 1.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(1203, ParameterGroupTexture, false, "sarnB", 0.0, 0.0, 9.0));
}

int Quor3TextureTestCore::countParametersInGroup(bool anyGroup, int group)
{
    return static_cast<int>(std::count_if(m_parameters.begin(), m_parameters.end(),
                                          [&](const auto& p) { return p->matchesGroup(anyGroup, group); }));
}

// Only the first parameter with a matching id is changed, and the clamp uses that parameter's own
// range: 12.0 on 1201 stores 9.0. The preset 1201 then copies its clamped value into 1202 and
// 1203, so setting 1202 and then 1201 leaves 1202 equal to 1201. An id not in the list returns
// ErrorCodeUnknownId and changes nothing.
int Quor3TextureTestCore::setParamClamped(unsigned id, double value)
{
    for (const auto& parameter : m_parameters) {
        if (parameter->id != static_cast<int32_t>(id))
            continue;
        parameter->value = std::clamp(value, parameter->min, parameter->max);
        if (id == 1201) {
            for (const auto& other : m_parameters)
                if (other->id == 1202 || other->id == 1203)
                    other->value = parameter->value;
        }
        return 0;
    }
    return ErrorCodeUnknownId;
}

double Quor3TextureTestCore::param(unsigned id) const
{
    for (const auto& parameter : m_parameters)
        if (parameter->id == static_cast<int32_t>(id))
            return parameter->value;
    // -1.0 marks an unknown id; no parameter here can hold it, since every minimum is 0.
    return -1.0;
}

void Quor3TextureTestCore::addTextureParameters(int count)
{
    for (int k = 0; k < count; ++k)
        m_parameters.push_back(
            std::make_shared<PipelineParameter>(5000 + k, ParameterGroupTexture, false, "extra", 0.5, 0.0, 1.0));
}

int Quor3TextureTestCore::getMatrix(unsigned, double* out)
{
    // Entries are 0.125, 0.25, ... 1.125 for any node; out must hold nine doubles.
    for (int k = 0; k < 9; ++k)
        out[k] = 0.125 * (k + 1);
    return 0;
}

int Quor3TextureTestCore::getActiveFilterbankId(unsigned, int channel, int effect, std::string& id)
{
    // Effect and channel each run from 1 to 2: effect 2 with channel 1 gives index 2, "sl". Other
    // values make at() throw std::out_of_range.
    id = active.at(static_cast<size_t>(2 * (effect - 1) + (channel - 1)));
    return 0;
}

bool Quor3TextureTestCore::isValidFilterbankIdForMainScalers(int effect, int channel, const std::string& id)
{
    // The key packs effect and channel as 10 * effect + channel, so effect 1, channel 2 with "tc2"
    // looks up {12, "tc2"}.
    return supported.count({10 * effect + channel, id}) != 0;
}

int Quor3TextureTestCore::setActiveFilterbankIds(txq::QuorTextureFile& textureFile)
{
    // Banks 0 to 3 are taken in the order of the active array: texture luma, texture chroma,
    // smooth luma, smooth chroma.
    for (int which = 0; which < 4; ++which)
        active.at(static_cast<size_t>(which)) =
            textureFile.getFilterbankIdString(static_cast<txq::TextureFilterbank>(which));
    return 0;
}

uint32_t Quor3TextureTestCore::getNoiseModelVersion()
{
    // Tests set a negative version to make the texture writer fail with this signal, which they
    // expect as code 6.
    if (m_noiseModelVersion < 0)
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid Noise 4D LUT Dataset loaded!");
    return static_cast<uint32_t>(m_noiseModelVersion);
}

} // namespace TestSupport
