/*
 * Test core for look-file round trips. It holds a fixed list of look and processing parameters
 * that can be set with clamping and read back by id. It also holds three LUT slots: slot 0 for the
 * log-to-log cube, slots 1 and 2 for the SDR and HDR DRTs. Ids reach the slots as offsets from
 * kLookLutIdLog2Log. saveLook4 writes a look file from this core into a buffer trimmed to the
 * written size.
 */
#include "Quor3LookTestCore.h"

#include "lookAndTexture/cicQuorLookFile4BasicParser.h"
#include "lookAndTexture/cicQuorLookFile4Handler.h"

#include <algorithm>

namespace TestSupport {

using namespace camera_image_core;

// The multicam colour correction gets an empty callback.
Quor3LookTestCore::Quor3LookTestCore()
    : m_mcc([] {})
{
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(1, ParameterGroupInternal, false, "internal", 0.0, -10.0, 10.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(10006, ParameterGroupLook, false, "lutIntensity", 1.0, 0.0, 1.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(3050, ParameterGroupLook, false, "liftMaster", 0.0, -1.0, 1.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(10010, ParameterGroupLook, false, "saturation", 1.0, 0.0, 4.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(2001, ParameterGroupProcessing, false, "processing", 0.0, 0.0, 9.0));
}

const std::vector<std::shared_ptr<PipelineParameter>>& Quor3LookTestCore::getParameters()
{
    return m_parameters;
}

// Sets the first parameter with a matching id, clamped to its range, so saturation 5.0 is stored
// as 4.0. An unknown id returns ErrorCodeUnknownId.
int Quor3LookTestCore::setParamClamped(unsigned id, double value)
{
    for (const auto& parameter : m_parameters) {
        if (parameter->id == static_cast<int32_t>(id)) {
            parameter->value = std::clamp(value, parameter->min, parameter->max);
            return 0;
        }
    }
    return ErrorCodeUnknownId;
}

// Returns -1.0 for an unknown id. Parameters 1 and 3050 can also hold -1.0.
double Quor3LookTestCore::param(unsigned id) const
{
    for (const auto& parameter : m_parameters)
        if (parameter->id == static_cast<int32_t>(id))
            return parameter->value;
    return -1.0;
}

// A slot that was never filled yields ErrorCodeDataMissing. The order is reported as interleaved
// whatever was passed when the slot was filled.
int Quor3LookTestCore::get3dLutParam(unsigned lutId, int& scale, int& mesh, LutOrder& order, int& colorSpace) const
{
    const Lut& stored = lut(static_cast<int>(lutId) - static_cast<int>(kLookLutIdLog2Log));
    if (!stored.installed)
        return ErrorCodeDataMissing;
    scale = stored.scale;
    mesh = stored.mesh;
    order = LutOrderInterleaved;
    colorSpace = stored.colorSpace;
    return 0;
}

// Only the stored mesh size is accepted. Order and scale are ignored, and `out` must hold 3·mesh³
// samples.
int Quor3LookTestCore::get3dLut(unsigned lutId, int mesh, uint16_t* out, LutOrder, int) const
{
    const Lut& stored = lut(static_cast<int>(lutId) - static_cast<int>(kLookLutIdLog2Log));
    if (mesh != stored.mesh)
        return ErrorCodeIllegalValue;
    std::copy(stored.samples.begin(), stored.samples.end(), out);
    return 0;
}

int Quor3LookTestCore::setLog2LogLut(int mesh, const uint16_t* samples, LutOrder, int scale)
{
    // The log-to-log slot always records colour space 11, and the order argument is ignored.
    m_luts[0] = {true, mesh, scale, 11, std::vector<uint16_t>(samples, samples + 3 * mesh * mesh * mesh)};
    return 0;
}

int Quor3LookTestCore::setCustomDrts(int sdrMesh, LutOrder, int sdrScale, int sdrColorSpace, const uint16_t* sdrSamples,
                                     int hdrMesh, LutOrder, int hdrScale, int hdrColorSpace, const uint16_t* hdrSamples)
{
    m_luts[1] = {true, sdrMesh, sdrScale, sdrColorSpace,
                 std::vector<uint16_t>(sdrSamples, sdrSamples + 3 * sdrMesh * sdrMesh * sdrMesh)};
    m_luts[2] = {true, hdrMesh, hdrScale, hdrColorSpace,
                 std::vector<uint16_t>(hdrSamples, hdrSamples + 3 * hdrMesh * hdrMesh * hdrMesh)};
    return 0;
}

// `at` throws for a slot outside 0 to 2. Sample i is seed + i taken modulo 65536, so a seed of
// 65535 gives 65535, 0, 1 and so on.
void Quor3LookTestCore::installLut(int slot, int mesh, int scale, int colorSpace, uint16_t seed)
{
    Lut& stored = m_luts.at(static_cast<size_t>(slot));
    stored = {true, mesh, scale, colorSpace, std::vector<uint16_t>(static_cast<size_t>(3 * mesh * mesh * mesh))};
    for (size_t i = 0; i < stored.samples.size(); ++i)
        stored.samples[i] = static_cast<uint16_t>(seed + i);
}

std::vector<uint8_t> saveLook4(Quor3LookTestCore& core, QuorLookFile4& lookFile, bool allGroups)
{
    std::vector<uint8_t> buffer(kLookFileBufferSize);
    size_t size = 0;
    // `write` reports the number of bytes written in `size`. The buffer is then shrunk to exactly
    // that length.
    QuorLookFile4Handler::write(core, lookFile, buffer.data(), size, allGroups);
    buffer.resize(size);
    return buffer;
}

} // namespace TestSupport
