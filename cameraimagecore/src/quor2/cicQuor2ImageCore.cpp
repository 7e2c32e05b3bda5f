/*
 * Implements the first-generation image core on top of the shared core. It owns the colour spaces,
 * the colour-function set, the look file and one handler per group of metadata atoms, and keeps
 * the target colour space in step across them. Calls from outside run inside executeGuarded or
 * runInlineGuard and return an error code. A target change is pushed to the colour functions and
 * the LUT handlers; then node 11's gain and offset are refitted and the grey curve is refilled, in
 * that order, since both read the updated look. 3D LUTs are sampled from the composite that the
 * colour functions build for the requested node.
 */
#include "quor2/cicQuor2ImageCore.h"

#include "colorSpace/cicColorConstants.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lookAndTexture/cicQuor2MetaDataKeys.h"
#include "lutFunc3D/cicColorConversionFunc.h"
#include "quor/cicInlineGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace camera_image_core {

namespace {

constexpr unsigned kUserLutNode = 10;
constexpr int kLutNodeCategory = 48;
constexpr uint32_t kMaximumDesignDataSize = 0xFFC0;

size_t cubeEntries(int mesh)
{
    return static_cast<size_t>(mesh) * static_cast<size_t>(mesh) * static_cast<size_t>(mesh);
}

} // namespace

Quor2ImageCore::Quor2ImageCore(int cameraType, int pipelineType, const Telu3Params& params)
    : CameraImageCore(cameraType, pipelineType)
    , m_telu3Params(params)
    , m_colorSpaces(std::make_unique<ColorSpaces>())
{
    try {
        m_legacyView = std::make_unique<ZentaLegacyView>();
        m_teluView = std::make_shared<TeluView>();
        // Colour space 0 is the first target; m_colorSpaces already exists here because the member
        // initialiser creates it.
        m_targetColorSpace = getColorSpace(0);
        // The colour functions receive this core so they can look up colour spaces, so they must
        // be made after m_colorSpaces.
        m_colorLuts = std::make_shared<Quor2ColorLuts>(m_telu3Params, this);
        m_colorLuts->setTargetColorSpace(m_targetColorSpace);
        // The grey curve is filled once, before any handler exists.
        m_colorLuts->updateGreyCurve();
        m_lookFile = std::make_shared<Quor2LookFile>(this);
        m_lookParamHandler = std::make_unique<Quor2LookParamHandler>(this);
        m_videoLutHandler = std::make_unique<Quor2VideoLutHandler>(this);
        m_videoCdlLutHandler = std::make_unique<Quor2VideoCdlLutHandler>(this);
        m_cdlParamHandler = std::make_unique<Quor2CdlParamHandler>(this);
        m_lookFileInfoHandler = std::make_unique<Quor2LookFileInfoHandler>(this);
        m_lookParamV2Handler = std::make_unique<Quor2LookParamV2Handler>(this);
        m_rawVideoLutHandler = std::make_unique<Quor2QuorRawVideoLutHandler>(this);
        m_videoLutHandler->setTargetColorSpace(m_targetColorSpace);
        m_videoCdlLutHandler->setTargetColorSpace(m_targetColorSpace);
        m_lookParamV2Handler->setTargetColorSpace(m_targetColorSpace);
        m_rawVideoLutHandler->setTargetColorSpace(m_targetColorSpace);
    } catch (...) {
        // Any exception is logged and turned into failConstruction.
        logError(CIC_LOCATION, "initialization of Quor2ImageCore failed");
        failConstruction();
    }
}

// The handlers go first: they refer to the core's look file and parameters.
Quor2ImageCore::~Quor2ImageCore()
{
    m_rawVideoLutHandler.reset();
    m_lookParamV2Handler.reset();
    m_lookFileInfoHandler.reset();
    m_cdlParamHandler.reset();
    m_videoCdlLutHandler.reset();
    m_videoLutHandler.reset();
    m_lookParamHandler.reset();
}

const ColorSpaceInfo* Quor2ImageCore::getColorSpace(int index) const
{
    // A negative index gives nullptr without asking the colour-space table.
    return index >= 0 ? m_colorSpaces->getColorSpace(static_cast<unsigned>(index)) : nullptr;
}

LutFunc3D* Quor2ImageCore::get3dLutFunc(unsigned nodeId) const
{
    return m_colorLuts->get3dLutFunc(nodeId);
}

void Quor2ImageCore::do_getRgbGainOffset(unsigned nodeId, double* gainOffset)
{
    unsigned branch = 0;
    // branch, filled by splitId, is added to each parameter id read below.
    splitId(nodeId, branch);
    if (nodeId == 2) {
        // White balance is brought up to date before its gains are read.
        updateWhiteBalance();
        // Node 2 takes the red gain from 2004 + branch, keeps green at 1, and takes the blue gain
        // from 2005 + branch.
        gainOffset[0] = findParameter(2004 + branch).value;
        gainOffset[1] = 1.0;
        gainOffset[2] = findParameter(2005 + branch).value;
        // White-balance gains have no offsets.
        gainOffset[3] = gainOffset[4] = gainOffset[5] = 0.0;
    } else if (nodeId == 11) {
        // Node 11 applies one gain and one offset to all three channels.
        gainOffset[0] = gainOffset[1] = gainOffset[2] = findParameter(kNormalisingGainId + branch).value;
        gainOffset[3] = gainOffset[4] = gainOffset[5] = findParameter(kNormalisingOffsetId + branch).value;
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown rgbGainOffset node");
    }
}

void Quor2ImageCore::handleConfigurationChanged(unsigned /*configuration*/)
{
    updateWhiteBalance();
    if (!hasParameter(2002)) {
        return;
    }
    const double lastValid = findParameter(2002).value;
    // Only a positive value in 2002 reapplies colour temperature and tint from 2002 and 2003 and
    // marks node 2; node 3 is marked whenever 2002 exists.
    if (lastValid > 0.0) {
        setCctAndTint(lastValid, findParameter(2003).value);
        markNodeChanged(2);
    }
    markNodeChanged(3);
}

int Quor2ImageCore::get3dLut(unsigned nodeId, int mesh, uint16_t* out, LutOrder order, int scale, bool halfGrid) const
{
    return executeGuarded([&] {
        // getNode is called with category 48 for its effect only; its result is discarded.
        getNode(nodeId, kLutNodeCategory);
        unsigned branch = 0;
        // The nodeId passed on is the one left after splitId; the branch is not used here.
        const_cast<Quor2ImageCore*>(this)->splitId(nodeId, branch);
        // The composite is rebuilt by this request and sampled immediately, as the colour
        // functions require.
        m_colorLuts->get3dLutFunc(nodeId)->sampleToUint16(mesh, out, order, scale, halfGrid);
    });
}

int Quor2ImageCore::get3dLut(unsigned nodeId, int mesh, double* out, LutOrder order) const
{
    return executeGuarded([&] {
        getNode(nodeId, kLutNodeCategory);
        unsigned branch = 0;
        const_cast<Quor2ImageCore*>(this)->splitId(nodeId, branch);
        m_colorLuts->get3dLutFunc(nodeId)->sample(mesh, out, order);
    });
}

int Quor2ImageCore::setUser3dLut(unsigned nodeId, int mesh, const uint16_t* table, LutOrder order, int scale)
{
    return executeGuarded([&] {
        getNode(nodeId, kLutNodeCategory);
        // Only node 10 accepts a user LUT.
        if (nodeId != kUserLutNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
        }
        m_colorLuts->setUser3dLut(mesh, table, order, scale);
        // The fit and the grey curve both read the new user LUT; node 10 is marked between them.
        refreshGainOffset();
        markNodeChanged(kUserLutNode);
        m_colorLuts->updateGreyCurve();
    });
}

int Quor2ImageCore::resetUser3dLut(unsigned nodeId)
{
    return executeGuarded([&] {
        getNode(nodeId, kLutNodeCategory);
        if (nodeId != kUserLutNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
        }
        m_colorLuts->resetUser3dLut();
        // The look file's user LUT is reset as well.
        m_lookFile->resetUserLut();
        refreshGainOffset();
        markNodeChanged(kUserLutNode);
        m_colorLuts->updateGreyCurve();
    });
}

void Quor2ImageCore::getUser3dLutInfo(int& scale, int& mesh, LutOrder& order) const
{
    m_colorLuts->getUser3dLutInfo(scale, mesh, order);
}

int Quor2ImageCore::getSmall3dLut(int mesh, const uint16_t* lut33, LutOrder order, uint16_t* lut17) const
{
    return executeGuarded([&] {
        // Only 33-point cubes are reduced: 33 = 2 × 16 + 1, so taking every second point gives
        // exactly 17 per axis.
        if (mesh != 33) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "illegal value for number of mesh points");
        }
        constexpr int kSmall = 17;
        const size_t largeCount = cubeEntries(33);
        const size_t smallCount = cubeEntries(kSmall);
        for (int i = 0; i < kSmall; ++i) {
            for (int j = 0; j < kSmall; ++j) {
                for (int k = 0; k < kSmall; ++k) {
                    // Example: i = j = k = 16 reads entry 35936, the last of 35937, and writes
                    // entry 4912, the last of 4913.
                    const size_t from = static_cast<size_t>((2 * i * 33 + 2 * j) * 33 + 2 * k);
                    const size_t to = static_cast<size_t>((i * kSmall + j) * kSmall + k);
                    for (size_t c = 0; c < 3; ++c) {
                        // Planar data keeps each channel in its own block of cube entries;
                        // interleaved data keeps three values per entry.
                        if (order != LutOrderInterleaved) {
                            lut17[c * smallCount + to] = lut33[c * largeCount + from];
                        } else {
                            lut17[3 * to + c] = lut33[3 * from + c];
                        }
                    }
                }
            }
        }
    });
}

int Quor2ImageCore::getGrayScaleTransform(int mesh, const uint16_t* lut, LutOrder order, int inputMax, int count,
                                          uint16_t* out, int outputMax) const
{
    return executeGuarded([&] {
        const bool planar = order != LutOrderInterleaved;
        // Planar channels lie one cube apart; interleaved channels are adjacent.
        const size_t channelStep = planar ? cubeEntries(mesh) : 1;
        const size_t elementStride = planar ? 1 : 3;
        const auto luma = [&](int d) {
            // Grid point (d, d, d) is entry d × (mesh² + mesh + 1); for mesh 33, d = 1 is entry
            // 1123.
            const size_t at = static_cast<size_t>(d) * static_cast<size_t>(mesh * mesh + mesh + 1) * elementStride;
            return (lut[at] * kBt709LumaWeights[0] + lut[at + channelStep] * kBt709LumaWeights[1] +
                    lut[at + 2 * channelStep] * kBt709LumaWeights[2]) /
                   inputMax;
        };
        for (int k = 0; k < count; ++k) {
            // A single sample takes the black point.
            const double p = count > 1 ? static_cast<double>(k) / (count - 1) * (mesh - 1) : 0.0;
            const int d = static_cast<int>(p);
            const double f = p - d;
            // Example: count 3 and mesh 4 put k = 1 at p = 1.5, halfway between grid points 1 and
            // 2; the upper neighbour is capped at the last grid point.
            const double y = luma(d) * (1.0 - f) + luma(std::min(d + 1, mesh - 1)) * f;
            // Luma outside [0, 1] is clamped before scaling to outputMax and rounding.
            out[k] = static_cast<uint16_t>(static_cast<int>(std::clamp(y, 0.0, 1.0) * outputMax + 0.5));
        }
    });
}

int Quor2ImageCore::convertVideo2Telu(double videoValue, int count, const uint16_t* table, int tableMax,
                                      double& teluValue)
{
    return executeGuarded([&] {
        // The node-11 gain and offset are undone first.
        const double v = m_colorLuts->getGainOffsetCdl().inverse(videoValue);
        teluValue = v;
        const double c = tableMax * v;
        double position = v;
        // c is compared with the table in the table's own units; values at or below the first
        // entry map to 0, and values above the last map to 1.
        if (c <= table[0]) {
            position = 0.0;
        } else if (c > table[count - 1]) {
            position = 1.0;
        } else {
            // position keeps v only when no interval holds c.
            for (int i = 0; i + 1 < count; ++i) {
                if (table[i] < c && c <= table[i + 1]) {
                    // Example: table {0, 100, 200}, tableMax 200 and v = 0.75 give c = 150,
                    // interval 1 and position (1 + 0.5) / 2 = 0.75.
                    position = (i + (c - table[i]) / (table[i + 1] - table[i])) / (count - 1);
                    break;
                }
            }
        }
        // The green CDL is inverted last, which turns the table position into the returned value.
        teluValue = m_colorLuts->getCdlGreen().inverse(position);
    });
}

int Quor2ImageCore::convert3dLut2Rec709(int mesh, const uint16_t* lut, LutOrder order, int scale, uint16_t* out) const
{
    return executeGuarded([&] {
        // A mesh below 1 leaves out untouched.
        if (mesh < 1) {
            return;
        }
        const size_t entries = cubeEntries(mesh);
        if (isTargetColorSpace0()) {
            // When the target is colour space 0, the 3 × mesh³ values are copied unchanged.
            std::copy(lut, lut + 3 * entries, out);
            return;
        }
        // Each entry is converted from the target colour space to colour space 0, using its values
        // divided by scale.
        ColorConversionFunc conversion(m_targetColorSpace, getColorSpace(0));
        conversion.update(false);
        const bool planar = order != LutOrderInterleaved;
        for (size_t e = 0; e < entries; ++e) {
            const size_t at[3] = {planar ? e : 3 * e, planar ? entries + e : 3 * e + 1,
                                  planar ? 2 * entries + e : 3 * e + 2};
            double rgb[3];
            conversion.evaluate(&rgb[0], &rgb[1], &rgb[2], static_cast<double>(lut[at[0]]) / scale,
                                static_cast<double>(lut[at[1]]) / scale, static_cast<double>(lut[at[2]]) / scale);
            for (size_t c = 0; c < 3; ++c) {
                // Results are clamped to [0, 1] and rounded back to the scale, so with scale 1023
                // a result of 0.5 becomes 512.
                out[at[c]] = static_cast<uint16_t>(static_cast<int>(std::clamp(rgb[c], 0.0, 1.0) * scale + 0.5));
            }
        }
    });
}

int Quor2ImageCore::getVideoParameters(QuorRawMeta::VideoParameters* block)
{
    return executeGuarded([&] {
        // The header fields are written first; each value is then read through getParam and
        // narrowed to float.
        block->size = QuorRawMeta::VideoParameters::kSize;
        block->version = 1;
        block->revision = 0;
        for (size_t i = 0; i < kVideoParameterCount; ++i) {
            double value = 0.0;
            getParam(kVideoParameterIds[i], value);
            block->values[i] = static_cast<float>(value);
        }
    });
}

int Quor2ImageCore::setVideoParameters(const QuorRawMeta::VideoParameters* block)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        // Newer versions are refused before the size is checked.
        if (block->version > 1) {
            throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown video parameter metadata version!");
        }
        if (block->size != QuorRawMeta::VideoParameters::kSize) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of video parameter buffer!");
        }
        for (size_t i = 0; i < kVideoParameterCount; ++i) {
            // The first failing parameter stops the loop and its code is returned; the parameters
            // before it stay set.
            if (const int code = setParam(kVideoParameterIds[i], block->values[i]); code != ErrorCodeSuccess) {
                return code;
            }
        }
        return ErrorCodeSuccess;
    });
}

bool Quor2ImageCore::isTargetColorSpace0() const
{
    // Colour spaces are compared by name, not by pointer.
    return m_targetColorSpace->hasName(getColorSpace(0)->getName(), 0);
}

void Quor2ImageCore::setTargetColorSpace(const ColorSpaceInfo* space)
{
    // For a same-named target nothing is marked, refitted or refilled.
    if (m_targetColorSpace->hasName(space->getName(), 0)) {
        return;
    }
    m_targetColorSpace = space;
    propagateTargetColorSpace();
    // Node 10 is marked, then the gain and offset are refitted and the grey curve is refilled, so
    // that both follow the look under its new colour space.
    markNodeChanged(kUserLutNode);
    refreshGainOffset();
    m_colorLuts->updateGreyCurve();
}

void Quor2ImageCore::propagateTargetColorSpace()
{
    m_colorLuts->setTargetColorSpace(m_targetColorSpace);
    m_videoLutHandler->setTargetColorSpace(m_targetColorSpace);
    m_videoCdlLutHandler->setTargetColorSpace(m_targetColorSpace);
    m_lookParamV2Handler->setTargetColorSpace(m_targetColorSpace);
    m_rawVideoLutHandler->setTargetColorSpace(m_targetColorSpace);
    // Look-file info version 1 goes with colour space 0, and version 2 with any other target.
    m_lookFileInfoHandler->setVersion(isTargetColorSpace0() ? 1 : 2);
}

bool Quor2ImageCore::isTargetSdr() const
{
    const auto* display = dynamic_cast<const DisplayColorSpaceBase*>(m_targetColorSpace);
    // Targets that are not display colour spaces count as SDR.
    return display == nullptr || !display->isHdr();
}

void Quor2ImageCore::refreshGainOffset()
{
    double gain = 1.0;
    double offset = 0.0;
    m_colorLuts->fitGainOffset(gain, offset);
    // The fitted values are written straight into the parameter records, not through setParam.
    findParameter(kNormalisingGainId).value = gain;
    findParameter(kNormalisingOffsetId).value = offset;
    // Node 11 is bypassed only when the fit gives exactly gain 1 and offset 0.
    setNodeBypass(11, gain == 1.0 && offset == 0.0);
    const Telu3& telu3 = *m_colorLuts->getTelu3();
    // The legacy view gets the same input range that the fit used.
    m_legacyView->setNormalizationInputRange(telu3.getParams().encodingBlack, std::min(1.0, telu3.evaluate(1.0)));
}

Quor2MetaDataHandler* Quor2ImageCore::findMetaDataHandler(const char* key) const
{
    struct Entry {
        const char* key;
        Quor2MetaDataHandler* handler;
    };
    // The plain and master keys of a LUT atom map to the same handler; the rendition is chosen
    // later by selectLutRendition.
    const Entry table[] = {
        {kLookParamAtomKey, m_lookParamHandler.get()},
        {kVideoLutAtomKey, m_videoLutHandler.get()},
        {kVideoLutMasterAtomKey, m_videoLutHandler.get()},
        {kVideoCdlLutAtomKey, m_videoCdlLutHandler.get()},
        {kVideoCdlLutMasterAtomKey, m_videoCdlLutHandler.get()},
        {kLookFileInfoAtomKey, m_lookFileInfoHandler.get()},
        {kLookParamWithTargetAtomKey, m_lookParamV2Handler.get()},
        {kLookParamV2AtomKey, m_lookParamV2Handler.get()},
        {kQuorRawLutAtomKey, m_rawVideoLutHandler.get()},
        {kCdlParamAtomKey, m_cdlParamHandler.get()},
    };
    for (const Entry& entry : table) {
        // A null key matches no entry and ends in the unknown-key signal.
        if (key != nullptr && std::strcmp(key, entry.key) == 0) {
            // A known key whose handler was never created gets its own message.
            if (entry.handler == nullptr) {
                throw CicSignal(ErrorCodeUnknownAtomKey, CIC_LOCATION,
                                "Undefined meta data atom key for this image core");
            }
            return entry.handler;
        }
    }
    throw CicSignal(ErrorCodeUnknownAtomKey, CIC_LOCATION, "Unknown meta data atom key");
}

// Chooses the rendition of the two LUT atoms: the plain keys give colour space 0's rendition when
// the target differs from it, the master keys the target rendition, which exists only then.
void Quor2ImageCore::selectLutRendition(const char* key, Quor2MetaDataHandler* handler, bool forWrite, bool& noAtom)
{
    noAtom = false;
    auto* lutHandler = dynamic_cast<Quor2LutHandler*>(handler);
    // Handlers other than LUT handlers have a single rendition and are left as they are.
    if (lutHandler == nullptr) {
        return;
    }
    const bool master =
        std::strcmp(key, kVideoLutMasterAtomKey) == 0 || std::strcmp(key, kVideoCdlLutMasterAtomKey) == 0;
    if (!master) {
        lutHandler->setUseDefaultColorSpace(!isTargetColorSpace0());
        return;
    }
    if (isTargetColorSpace0()) {
        // getMetaData passes forWrite as true and so throws here before writing; getMetaDataSize
        // gets noAtom instead and reports size 0.
        if (forWrite) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "This metadata atom does not exist for rec709d65");
        }
        noAtom = true;
        return;
    }
    lutHandler->setUseDefaultColorSpace(false);
}

int Quor2ImageCore::setMetaData(const char* key, const void* data, unsigned size)
{
    return executeGuarded([&] {
        Quor2MetaDataHandler* handler = findMetaDataHandler(key);
        // A refusing handler's own code is carried in the signal.
        if (const int code = handler->read(static_cast<const uint8_t*>(data), size); code != ErrorCodeSuccess) {
            throw CicSignal(code, CIC_LOCATION, "meta data atom refused");
        }
        const auto* lutHandler = dynamic_cast<Quor2LutHandler*>(handler);
        // A LUT atom can carry its own target colour space; a different pointer is adopted and
        // pushed to all parts, without marking node 10 or refitting the gain and offset.
        if (lutHandler != nullptr && lutHandler->getTargetColorSpace() != m_targetColorSpace) {
            m_targetColorSpace = lutHandler->getTargetColorSpace();
            propagateTargetColorSpace();
        }
    });
}

int Quor2ImageCore::getMetaDataSize(const char* key, unsigned& size)
{
    return executeGuarded([&] {
        Quor2MetaDataHandler* handler = findMetaDataHandler(key);
        bool noAtom = false;
        selectLutRendition(key, handler, false, noAtom);
        // noAtom is set only for a master key while the target is colour space 0.
        size = noAtom ? 0 : handler->getTotalSize();
    });
}

int Quor2ImageCore::getMetaData(const char* key, void* out)
{
    return executeGuarded([&] {
        Quor2MetaDataHandler* handler = findMetaDataHandler(key);
        bool noAtom = false;
        selectLutRendition(key, handler, true, noAtom);
        handler->write(static_cast<uint8_t*>(out));
    });
}

int Quor2ImageCore::resetMetaData(const char* key)
{
    return executeGuarded([&] { findMetaDataHandler(key)->reset(); });
}

int Quor2ImageCore::resetAllMetaData()
{
    Quor2MetaDataHandler* const handlers[] = {
        m_lookParamHandler.get(),    m_videoLutHandler.get(),    m_videoCdlLutHandler.get(), m_cdlParamHandler.get(),
        m_lookFileInfoHandler.get(), m_lookParamV2Handler.get(), m_rawVideoLutHandler.get()};
    return runInlineGuard(InlineCatch::SignalsOnly, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        for (Quor2MetaDataHandler* handler : handlers) {
            // Null handlers are skipped.
            if (handler != nullptr) {
                handler->reset();
            }
        }
        return ErrorCodeSuccess;
    });
}

int Quor2ImageCore::readTargetColorSpace(const void* atom, int& index)
{
    return executeGuarded(
        [&] { index = m_rawVideoLutHandler->readTargetColorSpace(static_cast<const uint8_t*>(atom)); });
}

int Quor2ImageCore::loadLook(const unsigned char* data, const unsigned long& size)
{
    return executeGuarded([&] {
        m_lookFile->load(data, size);
        // The target colour space named by the loaded file is applied after loading; a same-named
        // target changes nothing.
        setTargetColorSpace(m_lookFile->getTargetColorSpaceInfo());
    });
}

int Quor2ImageCore::saveLook(unsigned char* out, unsigned long& size, bool processing)
{
    return executeGuarded([&] { m_lookFile->save(out, size, processing); });
}

int Quor2ImageCore::resetLook()
{
    return executeGuarded([&] {
        for (const std::shared_ptr<PipelineParameter>& parameter : m_parameters) {
            // Only look-group parameters return to their defaults, and they go through the base
            // setParam.
            if (parameter->group == ParameterGroupLook) {
                CameraImageCore::setParam(static_cast<unsigned>(parameter->id), parameter->defaultValue);
            }
        }
        // The user LUT and look file are reset after the parameters, so the refit and the grey
        // curve see the default look.
        m_colorLuts->resetUser3dLut();
        m_lookFile->reset();
        refreshGainOffset();
        markNodeChanged(kUserLutNode);
        m_colorLuts->updateGreyCurve();
    });
}

void Quor2ImageCore::applyLookFileTargetColorSpace(Quor2LookFile& file)
{
    // Only this core's own look file may set the target.
    if (&file != m_lookFile.get()) {
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION,
                        "Illegal call! Only possible with Look File of this core");
    }
    setTargetColorSpace(file.getTargetColorSpaceInfo());
}

int Quor2ImageCore::getLutDesignDataSize(unsigned& size)
{
    return executeGuarded([&] { size = m_rawVideoLutHandler->getLutDesignDataSize(); });
}

int Quor2ImageCore::getRawLutDesignData(void* out)
{
    // The handler's return code is passed through unchanged.
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION,
                          [&] { return m_rawVideoLutHandler->getLutDesignData(static_cast<uint8_t*>(out)); });
}

int Quor2ImageCore::setLutDesignData(const void* data, unsigned size)
{
    return executeGuarded([&] {
        if (const int code = m_rawVideoLutHandler->setLutDesignData(static_cast<const uint8_t*>(data), size);
            code != ErrorCodeSuccess) {
            throw CicSignal(code, CIC_LOCATION, "LUT design data refused");
        }
    });
}

int Quor2ImageCore::setUserLutDesignData(const uint8_t* data, uint32_t size)
{
    return executeGuarded([&] {
        // At most 0xFFC0 = 65472 bytes; exactly that size passes.
        if (size > kMaximumDesignDataSize) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of lut design data!");
        }
        m_lookFile->setLutDesignData(data, size);
    });
}

int Quor2ImageCore::setUserLutDesignDataKey(const uint8_t* key, uint16_t length)
{
    // The key and its length go straight to the look file.
    return executeGuarded([&] { m_lookFile->setLutDesignDataKey(key, length); });
}

} // namespace camera_image_core
