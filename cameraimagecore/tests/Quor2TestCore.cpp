/*
 * Implements the reduced first-generation core used by the look-file and atom tests, plus helpers
 * that build user LUTs, save looks, write atoms and spread parameter values. The constructor
 * builds the parameter registry, a look file bound to this core and an empty user LUT, then pushes
 * the target colour space to the handlers. Every later change of target goes through
 * propagateTargetColorSpace, so the handlers and the look-file-info version stay in step. LUT,
 * reset and design-data calls run their work inside executeGuarded and return its result.
 */
#include "Quor2TestCore.h"

#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lutFunc3D/cicLutFunc3D.h"

#include <algorithm>
#include <span>

namespace TestSupport {

using namespace camera_image_core;

namespace {

// Only this node accepts or resets a user LUT.
constexpr unsigned kUserLutNode = 10;

} // namespace

std::vector<std::shared_ptr<PipelineParameter>> Quor2TestCore::makeParameters()
{
    std::vector<std::shared_ptr<PipelineParameter>> parameters;
    const auto add = [&](unsigned id, int group, double value, double min, double max) {
        parameters.push_back(
            std::make_shared<PipelineParameter>(static_cast<int>(id), group, false, "parameter", value, min, max));
    };
    for (const unsigned id : kProcessingParameterIds) {
        add(id, ParameterGroupProcessing, 0.25, 0.0, 1.0);
    }
    for (const unsigned id : kVideoParameterIds) {
        // 4001 and 4002 default to 0.5, ids from 5073 up default to 0, and the rest default to 1,
        // all within [0, 2].
        const double value = id == 4001 || id == 4002 ? 0.5 : (id >= 5073 ? 0.0 : 1.0);
        add(id, ParameterGroupLook, value, 0.0, 2.0);
    }
    for (const unsigned id : kCdlParameterIds) {
        // CDL ids below 3011 default to 0, the others to 1.
        add(id, ParameterGroupLook, id < 3011 ? 0.0 : 1.0, -4.0, 4.0);
    }
    add(kNormalisingGainId, ParameterGroupInternal, 1.0, 0.0, 8.0);
    add(kNormalisingOffsetId, ParameterGroupInternal, 0.0, -1.0, 1.0);
    return parameters;
}

Quor2TestCore::Quor2TestCore()
    : m_target(m_colorSpaces.getColorSpace(0))
    , m_parameters(makeParameters())
    , m_lookFile(std::make_shared<Quor2LookFile>(this))
    , m_userLut(std::make_unique<Lut3D>(0))
{
    // Called in the body because it uses the handler members, which are built in declaration order
    // after the initialiser list and before the body runs.
    propagateTargetColorSpace();
}

Quor2TestCore::~Quor2TestCore() = default;

const ColorSpaceInfo* Quor2TestCore::getColorSpace(int index) const
{
    return index >= 0 ? m_colorSpaces.getColorSpace(static_cast<unsigned>(index)) : nullptr;
}

void Quor2TestCore::setTargetColorSpace(const ColorSpaceInfo* space)
{
    // A target with the current name is ignored, so the handlers are not told again.
    if (m_target != nullptr && space->hasName(m_target->getName(), 0)) {
        return;
    }
    m_target = space;
    propagateTargetColorSpace();
}

void Quor2TestCore::propagateTargetColorSpace()
{
    videoLutHandler.setTargetColorSpace(m_target);
    videoCdlLutHandler.setTargetColorSpace(m_target);
    lookParamV2Handler.setTargetColorSpace(m_target);
    rawVideoLutHandler.setTargetColorSpace(m_target);
    // Info version 1 for colour space 0, version 2 for any other target.
    lookFileInfoHandler.setVersion(m_target->hasName(getColorSpace(0)->getName(), 0) ? 1 : 2);
}

void Quor2TestCore::applyLookFileTargetColorSpace(Quor2LookFile& file)
{
    // Only this core's own look file may set its target; any other throws
    // ErrorCodeNotSupportedByObject.
    if (&file != m_lookFile.get()) {
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION,
                        "Illegal call! Only possible with Look File of this core");
    }
    setTargetColorSpace(file.getTargetColorSpaceInfo());
}

int Quor2TestCore::resetLook()
{
    // Counted before the guarded body runs, so a reset that fails is counted too.
    ++m_resetLookCount;
    return executeGuarded([&] {
        for (const std::shared_ptr<PipelineParameter>& parameter : m_parameters) {
            if (parameter->group == ParameterGroupLook) {
                parameter->value = parameter->defaultValue;
            }
        }
        // A fresh empty Lut3D replaces the user table, and the look file is reset as a whole,
        // whereas resetUser3dLut asks it only to drop its LUT.
        m_userLut = std::make_unique<Lut3D>(0);
        m_hasUserLut = false;
        m_lookFile->reset();
    });
}

const std::vector<std::shared_ptr<PipelineParameter>>& Quor2TestCore::getParameters()
{
    return m_parameters;
}

PipelineParameter* Quor2TestCore::find(unsigned id)
{
    // Linear scan where the first match wins; an unknown id gives null.
    for (const std::shared_ptr<PipelineParameter>& parameter : m_parameters) {
        if (parameter->id == static_cast<int32_t>(id)) {
            return parameter.get();
        }
    }
    return nullptr;
}

double Quor2TestCore::param(unsigned id)
{
    // The value stays -1 for an unknown id, because getParam leaves it untouched.
    double value = -1.0;
    getParam(id, value);
    return value;
}

int Quor2TestCore::getParam(unsigned id, double& value)
{
    const PipelineParameter* parameter = find(id);
    if (parameter == nullptr) {
        return ErrorCodeUnknownId;
    }
    value = parameter->value;
    return ErrorCodeSuccess;
}

int Quor2TestCore::setParam(unsigned id, double value)
{
    PipelineParameter* parameter = find(id);
    if (parameter == nullptr) {
        return ErrorCodeUnknownId;
    }
    // The negated range test also refuses NaN, which fails both comparisons; for example 2.5 for a
    // video parameter in [0, 2] is refused.
    if (!(value >= parameter->min && value <= parameter->max)) {
        return ErrorCodeIllegalValue;
    }
    parameter->value = value;
    return ErrorCodeSuccess;
}

int Quor2TestCore::setParamClamped(unsigned id, double value)
{
    const PipelineParameter* parameter = find(id);
    if (parameter == nullptr) {
        return ErrorCodeUnknownId;
    }
    // An out-of-range value is stored at the nearer bound, so 3.0 becomes 2.0 for a video
    // parameter; NaN passes clamp unchanged and setParam still refuses it.
    return setParam(id, std::clamp(value, parameter->min, parameter->max));
}

int Quor2TestCore::resetParam(unsigned id)
{
    PipelineParameter* parameter = find(id);
    if (parameter == nullptr) {
        return ErrorCodeUnknownId;
    }
    // Restores the default whatever the parameter's group.
    parameter->value = parameter->defaultValue;
    return ErrorCodeSuccess;
}

int Quor2TestCore::get3dLut(unsigned nodeId, int mesh, uint16_t* out, LutOrder order, int scale) const
{
    return executeGuarded([&] {
        // Nodes 10 and 15 sample the user LUT when one is set, otherwise the identity.
        if (nodeId == 10 || nodeId == 15) {
            const LutFunc3D& lut = m_hasUserLut ? static_cast<const LutFunc3D&>(*m_userLut) : identityLutFunc3D;
            lut.sampleToUint16(mesh, out, order, scale, false);
            return;
        }
        // Besides 10 and 15, only 12 to 14 are known; 11 and anything else throw
        // ErrorCodeUnknownId.
        if (nodeId < 12 || nodeId > 14) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
        }
        identityLutFunc3D.sampleToUint16(mesh, out, order, scale, false);
        const size_t count = 3 * static_cast<size_t>(mesh) * static_cast<size_t>(mesh) * static_cast<size_t>(mesh);
        for (size_t i = 0; i < count; ++i) {
            // Each sample is shifted by the node id and wrapped at scale + 1, so node 13 at scale
            // 65535 turns 65535 into 12 and 0 into 13.
            out[i] = static_cast<uint16_t>((out[i] + nodeId) % (static_cast<unsigned>(scale) + 1));
        }
    });
}

int Quor2TestCore::setUser3dLut(unsigned nodeId, int mesh, const uint16_t* table, LutOrder order, int scale)
{
    return executeGuarded([&] {
        if (nodeId != kUserLutNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
        }
        // Mesh must lie in [2, 65]; the table is read as 3·mesh³ values, which is 107811 for mesh
        // 33.
        if (mesh < 2 || mesh > 65) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal mesh size");
        }
        const size_t count = 3 * static_cast<size_t>(mesh) * static_cast<size_t>(mesh) * static_cast<size_t>(mesh);
        m_userLut->setTable(mesh, std::span<const uint16_t>(table, count), order, scale);
        // Set only after setTable returns, so a throwing setTable leaves the flag as it was.
        m_hasUserLut = true;
    });
}

int Quor2TestCore::resetUser3dLut(unsigned nodeId)
{
    return executeGuarded([&] {
        if (nodeId != kUserLutNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
        }
        m_userLut = std::make_unique<Lut3D>(0);
        m_hasUserLut = false;
        m_lookFile->resetUserLut();
    });
}

void Quor2TestCore::getUser3dLutInfo(int& scale, int& mesh, LutOrder& order) const
{
    m_userLut->getTableInfo(scale, mesh, order);
}

int Quor2TestCore::setUserLutDesignDataKey(const uint8_t* key, uint16_t length)
{
    return executeGuarded([&] { m_lookFile->setLutDesignDataKey(key, length); });
}

int Quor2TestCore::setUserLutDesignData(const uint8_t* data, uint32_t size)
{
    return executeGuarded([&] {
        // 0xFFC0 is 65472 bytes; the size is checked before the look file is called.
        if (size > 0xFFC0) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of lut design data!");
        }
        m_lookFile->setLutDesignData(data, size);
    });
}

std::vector<uint16_t> makeUserLut(uint16_t seed)
{
    std::vector<uint16_t> lut(3 * 33 * 33 * 33);
    for (size_t i = 0; i < lut.size(); ++i) {
        // Adding the seed modulo 0x10000 shifts every entry, so two different seeds give tables
        // that differ in each entry.
        lut[i] = static_cast<uint16_t>((i * 2654435761u + seed) % 0x10000);
    }
    return lut;
}

void installUserLut(Quor2TestCore& core, uint16_t seed)
{
    const std::vector<uint16_t> lut = makeUserLut(seed);
    core.getLookFile().loadLut(lut.data(), 33);
}

std::vector<uint8_t> saveLook(Quor2TestCore& core, bool processing)
{
    // The buffer starts at the look file's maximum size and is cut to the size that save reports.
    std::vector<uint8_t> buffer(Quor2LookFile::kMaximumFileSize);
    unsigned long size = 0;
    core.getLookFile().save(buffer.data(), size, processing);
    buffer.resize(size);
    return buffer;
}

std::vector<uint8_t> writeAtom(Quor2MetaDataHandler& handler)
{
    std::vector<uint8_t> atom(handler.getTotalSize());
    handler.write(atom.data());
    return atom;
}

void setDistinctParameters(Quor2TestCore& core)
{
    double value = 0.125;
    // Video parameters get 0.125, 0.1875, 0.25 and so on; results are not checked, so any value
    // outside a parameter's range leaves that parameter unchanged.
    for (const unsigned id : kVideoParameterIds) {
        core.setParam(id, value);
        value += 0.0625;
    }
    value = -1.5;
    // CDL parameters start at -1.5 and rise in steps of 0.25.
    for (const unsigned id : kCdlParameterIds) {
        core.setParam(id, value);
        value += 0.25;
    }
}

} // namespace TestSupport
