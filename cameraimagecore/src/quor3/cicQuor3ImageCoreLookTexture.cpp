// Look, texture and filterbank operations of the third-generation core.
#include "quor3/cicQuor3ImageCore.h"

#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuorLookFile4Handler.h"
#include "lookAndTexture/cicQuorTextureFileHandler.h"
#include "quor3/cicQuor3ColorLuts.h"

#include <functional>

namespace camera_image_core {

namespace {

// The three user LUT ids are consecutive, so subtracting 20000 gives the look-file slot: 20000 is
// 0, 20001 is 1 and 20002 is 2.
constexpr unsigned kLog2LogLutId = 20000;
constexpr unsigned kSdrDrtLutId = 20001;
constexpr unsigned kHdrDrtLutId = 20002;
// This node is marked changed by resetLook once the colour LUTs are back at their defaults.
constexpr unsigned kUserLutNode = 10;

// The messages for a look-file field of a LUT that is not installed yet, per LUT id.
struct MissingLutMessages {
    const char* log2Log;
    const char* sdrDrt;
    const char* hdrDrt;
};

// There is one message set per look-file field, and setLutField picks the message by LUT id.
constexpr MissingLutMessages kFileNameMessages = {
    "Attempt to set the Log2Log LUT filename before setting the LUT!",
    "Attempt to set the SDR DRT LUT filename before setting the LUT!",
    "Attempt to set the HDR DRT LUT filename before setting the LUT!",
};
constexpr MissingLutMessages kDesignDataMessages = {
    "Attempt to set the Log2Log LUT Design Data before setting the LUT!",
    "Attempt to set the SDR DRT LUT Design Data before setting the LUT!",
    "Attempt to set the HDR DRT LUT Design Data before setting the LUT!",
};
constexpr MissingLutMessages kDesignDataKeyMessages = {
    "Attempt to set the Log2Log LUT Design Data Key before setting the LUT!",
    "Attempt to set the SDR DRT LUT Design Data Key before setting the LUT!",
    "Attempt to set the HDR DRT LUT Design Data Key before setting the LUT!",
};

// Sets a look-file field of a user LUT (slot 0 Log2Log, 1 SDR DRT, 2 HDR DRT) once that LUT is
// installed in the colour-LUT set.
void setLutField(const Quor3ColorLuts* colorLuts, unsigned lutId, const MissingLutMessages& messages,
                 const std::function<void(int slot)>& set)
{
    // Each id is checked against what the colour-LUT set holds: the Log2Log slot needs a Log2Log
    // LUT, and both DRT slots need custom DRTs. A missing colour-LUT set counts as a missing LUT
    // and gives ErrorCodeIllegalCall, while an id outside 20000 to 20002 gives
    // ErrorCodeIllegalValue. set runs only after the check passes.
    switch (lutId) {
    case kLog2LogLutId:
        if (colorLuts == nullptr || !colorLuts->hasLog2LogLut()) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, messages.log2Log);
        }
        break;
    case kSdrDrtLutId:
        if (colorLuts == nullptr || !colorLuts->hasCustomDrts()) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, messages.sdrDrt);
        }
        break;
    case kHdrDrtLutId:
        if (colorLuts == nullptr || !colorLuts->hasCustomDrts()) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, messages.hdrDrt);
        }
        break;
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Given ID does not identify a supported LUT!");
    }
    set(static_cast<int>(lutId - kLog2LogLutId));
}

// The look file's field of a user LUT through getter; 3 for an unsupported id.
int getLutField(const QuorLookFile4* file, unsigned lutId, const uint8_t*& data, unsigned& length,
                void (QuorLookFile4::*getter)(int, const uint8_t*&, uint32_t&) const)
{
    // The id range is checked before the look file, so an unknown id reports ErrorCodeIllegalValue
    // even when there is no look file. Unlike the setters, reading does not ask whether the LUT is
    // installed.
    if (lutId < kLog2LogLutId || lutId > kHdrDrtLutId) {
        return ErrorCodeIllegalValue;
    }
    if (file == nullptr) {
        return ErrorCodeIllegalCall;
    }
    uint32_t size = 0;
    (file->*getter)(static_cast<int>(lutId - kLog2LogLutId), data, size);
    // getter is a member-function pointer that chooses the field; its uint32_t size is copied into
    // length.
    length = size;
    return ErrorCodeSuccess;
}

// Answers whether the texture's ID is valid for its scaler; 31 when it is not.
int checkTextureId(Quor3ImageCore& core, const txq::QuorTextureFile& texture, txq::TextureFilterbank which,
                   FilterEffect effect, ColorSpaceChannel channel, std::string& id)
{
    // id is filled before the check, so the caller gets the rejected id as well as the code.
    id = texture.getFilterbankIdString(which);
    return core.isValidFilterbankIdForMainScalers(effect, channel, id) ? ErrorCodeSuccess
                                                                       : ErrorCodeUnsupportedFilterbank;
}

} // namespace

// ---- look ----

QuorLookFile4& Quor3ImageCore::getLookFile() const
{
    // Throws instead of returning a code; its callers here run it inside executeGuarded lambdas.
    if (!m_lookFile) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "The look file of the core is not available");
    }
    return *m_lookFile;
}

int Quor3ImageCore::loadLook(const uint8_t* data, size_t size)
{
    return executeGuarded([&] {
        // The look is reset first, so parameters the file does not set fall back to their defaults
        // instead of keeping the previous look's values. Normalization is updated after reading so
        // it follows the loaded parameters.
        resetLook();
        QuorLookFile4Handler::read(data, size, *this, getLookFile());
        do_updateNormalization();
    });
}

int Quor3ImageCore::saveLook(uint8_t* buffer, size_t& size, bool allGroups)
{
    return executeGuarded([&] { QuorLookFile4Handler::write(*this, getLookFile(), buffer, size, allGroups); });
}

int Quor3ImageCore::resetLook()
{
    // Without a colour-LUT set the reset returns ErrorCodeIllegalCall at once, outside the guard,
    // and changes nothing.
    if (!m_colorLuts) {
        return ErrorCodeIllegalCall;
    }
    return executeGuarded([&] {
        for (const std::shared_ptr<PipelineParameter>& parameter : m_parameters) {
            // Only writable look parameters go back to their default; read-only ones keep their
            // value.
            if (parameter->group == ParameterGroupLook && !parameter->readOnly) {
                setParam(static_cast<unsigned>(parameter->id), parameter->defaultValue);
            }
        }
        // After the parameters, the MCC controller and the LUTs are reset, normalization is
        // recomputed, node 10 is marked changed, and onLookReset is called last.
        m_mccController.reset();
        m_colorLuts->resetLuts();
        do_updateNormalization();
        markNodeChanged(kUserLutNode);
        onLookReset();
    });
}

int Quor3ImageCore::setCcmIdentifier(const uint8_t* data, unsigned length)
{
    return executeGuarded([&] { getLookFile().setCcmIdentifier(data, length); });
}

void Quor3ImageCore::getCcmIdentifier(const uint8_t*& data, unsigned& length) const
{
    // Without a look file, data is nullptr and length is 0, with no error.
    uint32_t size = 0;
    data = nullptr;
    if (m_lookFile) {
        m_lookFile->getCcmIdentifier(data, size);
    }
    length = size;
}

int Quor3ImageCore::setLutFileName(unsigned lutId, const uint8_t* name, unsigned length)
{
    return executeGuarded([&] {
        // The lambda writes the look file only after setLutField has found the LUT installed, and
        // the slot it receives is lutId minus 20000.
        setLutField(m_colorLuts.get(), lutId, kFileNameMessages,
                    [&](int slot) { getLookFile().setLutFileName(slot, name, length); });
    });
}

int Quor3ImageCore::setLutDesignData(unsigned lutId, const uint8_t* data, unsigned length)
{
    return executeGuarded([&] {
        setLutField(m_colorLuts.get(), lutId, kDesignDataMessages,
                    [&](int slot) { getLookFile().setLutDesignData(slot, data, length); });
    });
}

int Quor3ImageCore::setLutDesignDataKey(unsigned lutId, const uint8_t* key, unsigned length)
{
    return executeGuarded([&] {
        setLutField(m_colorLuts.get(), lutId, kDesignDataKeyMessages,
                    [&](int slot) { getLookFile().setLutDesignDataKey(slot, key, length); });
    });
}

int Quor3ImageCore::getLutFileName(unsigned lutId, const uint8_t*& data, unsigned& length) const
{
    return getLutField(m_lookFile.get(), lutId, data, length, &QuorLookFile4::getLutFileName);
}

int Quor3ImageCore::getLutDesignData(unsigned lutId, const uint8_t*& data, unsigned& length) const
{
    return getLutField(m_lookFile.get(), lutId, data, length, &QuorLookFile4::getLutDesignData);
}

int Quor3ImageCore::getLutDesignDataKey(unsigned lutId, const uint8_t*& data, unsigned& length) const
{
    return getLutField(m_lookFile.get(), lutId, data, length, &QuorLookFile4::getLutDesignDataKey);
}

// ---- texture ----

int Quor3ImageCore::loadTexture(const uint8_t* data, const size_t& size, bool skipIdCheck)
{
    // do_loadTexture reports (and logs) its own failure.
    int code = ErrorCodeSuccess;
    // Texture parameters are reset to their defaults before reading. A failure caught by this
    // outer guard wins; otherwise the code from do_loadTexture, which runs its own guard, is
    // returned.
    const int guarded = executeGuarded([&] {
        do_resetTexture();
        code = do_loadTexture(data, size, skipIdCheck);
    });
    return guarded != ErrorCodeSuccess ? guarded : code;
}

int Quor3ImageCore::saveTexture(uint8_t* buffer, size_t& size, bool allGroups)
{
    int code = ErrorCodeSuccess;
    // Uses the same precedence as loadTexture: the outer guard's code first, then
    // do_saveTexture's.
    const int guarded = executeGuarded([&] { code = do_saveTexture(buffer, size, allGroups); });
    return guarded != ErrorCodeSuccess ? guarded : code;
}

int Quor3ImageCore::do_loadTexture(const uint8_t* data, size_t size, bool skipIdCheck)
{
    // skipIdCheck is handed unchanged to the texture reader.
    return executeGuarded([&] { QuorTextureFileHandler::read(data, size, *this, m_textureFile, skipIdCheck); });
}

int Quor3ImageCore::do_saveTexture(uint8_t* buffer, size_t& size, bool allGroups)
{
    return executeGuarded([&] { QuorTextureFileHandler::write(*this, m_textureFile, buffer, size, allGroups); });
}

int Quor3ImageCore::do_resetTexture()
{
    return executeGuarded([&] {
        for (const std::shared_ptr<PipelineParameter>& parameter : m_parameters) {
            // Unlike resetLook, this resets every texture-group parameter, read-only ones
            // included.
            if (parameter->group == ParameterGroupTexture) {
                setParam(static_cast<unsigned>(parameter->id), parameter->defaultValue);
            }
        }
    });
}

int Quor3ImageCore::setTextureNote(const uint8_t* data, unsigned length)
{
    return executeGuarded([&] { m_textureFile.setTextureNote(data, length); });
}

void Quor3ImageCore::getTextureNote(const uint8_t*& data, unsigned& length) const
{
    uint32_t size = 0;
    // Not guarded; the uint32_t size from the texture file is copied into length.
    m_textureFile.getTextureNote(data, size);
    length = size;
}

int Quor3ImageCore::setFilterbankIDTextureLuma(const uint8_t* id, unsigned length)
{
    return executeGuarded([&] { m_textureFile.setFilterbankIDTextureLuma(id, length); });
}

int Quor3ImageCore::setFilterbankIDTextureLuma(const std::string& id)
{
    // The string overloads capture id by value, so the lambda works on its own copy.
    return executeGuarded([this, id] { m_textureFile.setFilterbankIDTextureLuma(id); });
}

int Quor3ImageCore::setFilterbankIDTextureChroma(const uint8_t* id, unsigned length)
{
    return executeGuarded([&] { m_textureFile.setFilterbankIDTextureChroma(id, length); });
}

int Quor3ImageCore::setFilterbankIDTextureChroma(const std::string& id)
{
    return executeGuarded([this, id] { m_textureFile.setFilterbankIDTextureChroma(id); });
}

int Quor3ImageCore::setFilterbankIDSmoothLuma(const uint8_t* id, unsigned length)
{
    return executeGuarded([&] { m_textureFile.setFilterbankIDSmoothLuma(id, length); });
}

int Quor3ImageCore::setFilterbankIDSmoothLuma(const std::string& id)
{
    return executeGuarded([this, id] { m_textureFile.setFilterbankIDSmoothLuma(id); });
}

int Quor3ImageCore::setFilterbankIDSmoothChroma(const uint8_t* id, unsigned length)
{
    return executeGuarded([&] { m_textureFile.setFilterbankIDSmoothChroma(id, length); });
}

int Quor3ImageCore::setFilterbankIDSmoothChroma(const std::string& id)
{
    return executeGuarded([this, id] { m_textureFile.setFilterbankIDSmoothChroma(id); });
}

const uint8_t* Quor3ImageCore::getFilterbankIDTextureLuma() const
{
    // Returns the pointer the texture file's getter returns; the local id only fills its out
    // argument and is not used afterwards.
    const uint8_t* id = nullptr;
    return m_textureFile.getFilterbankIDTextureLuma(id);
}

const uint8_t* Quor3ImageCore::getFilterbankIDTextureChroma() const
{
    const uint8_t* id = nullptr;
    return m_textureFile.getFilterbankIDTextureChroma(id);
}

const uint8_t* Quor3ImageCore::getFilterbankIDSmoothLuma() const
{
    const uint8_t* id = nullptr;
    return m_textureFile.getFilterbankIDSmoothLuma(id);
}

const uint8_t* Quor3ImageCore::getFilterbankIDSmoothChroma() const
{
    const uint8_t* id = nullptr;
    return m_textureFile.getFilterbankIDSmoothChroma(id);
}

txq::IdealNoiseSets Quor3ImageCore::getIdealNoiseLutRenoiserParams(int& count) const
{
    uint32_t stored = 0;
    // count takes the number of stored sets reported by the texture file, and the sets are
    // returned by value.
    const txq::IdealNoiseSets sets = m_textureFile.getIdealNoiseLutRenoiserParams(stored);
    count = static_cast<int>(stored);
    return sets;
}

int Quor3ImageCore::setIdealNoiseLutRenoiserParams(const double* sets, int count)
{
    // count is converted to uint32_t and handed with sets to the texture file.
    return executeGuarded([&] { m_textureFile.setIdealNoiseLutRenoiserParams(sets, static_cast<uint32_t>(count)); });
}

txq::IdealNoiseSets Quor3ImageCore::getIdealNoiseLutAfaParams(int& count) const
{
    uint32_t stored = 0;
    const txq::IdealNoiseSets sets = m_textureFile.getIdealNoiseLutAfaParams(stored);
    count = static_cast<int>(stored);
    return sets;
}

int Quor3ImageCore::setIdealNoiseLutAfaParams(const double* sets, int count)
{
    return executeGuarded([&] { m_textureFile.setIdealNoiseLutAfaParams(sets, static_cast<uint32_t>(count)); });
}

// ---- filterbank IDs ----

int Quor3ImageCore::getActiveFilterbankId(unsigned nodeId, int channel, int effect, std::string& id)
{
    return executeGuarded([&] {
        // The int channel and effect are cast to the enums expected by do_getActiveFilterbankId,
        // and id is assigned only if that call returns.
        id = do_getActiveFilterbankId(nodeId, static_cast<ColorSpaceChannel>(channel),
                                      static_cast<FilterEffect>(effect));
    });
}

int Quor3ImageCore::setActiveFilterbankIds(txq::QuorTextureFile& texture)
{
    return executeGuarded([&] { do_setActiveFilterbankIds(texture); });
}

bool Quor3ImageCore::isValidFilterbankIdForMainScalers(int effect, int channel, const std::string& id)
{
    bool valid = false;
    // valid stays false when the lookup throws, so any failure inside the guard reads as an
    // invalid id; the guard's code is dropped.
    executeGuarded([&] { valid = m_datasetHandler.getFilterbankDatabase().isValidFilterbankId(effect, channel, id); });
    return valid;
}

int Quor3ImageCore::checkFilterbankIDTextureLuma(std::string& id)
{
    // Each check pairs one texture-file filterbank slot with its effect and channel: texture or
    // smooth, luma or chroma.
    return checkTextureId(*this, m_textureFile, txq::TextureFilterbankTextureLuma, FilterEffectTexture,
                          ColorSpaceChannelLuma, id);
}

int Quor3ImageCore::checkFilterbankIDTextureChroma(std::string& id)
{
    return checkTextureId(*this, m_textureFile, txq::TextureFilterbankTextureChroma, FilterEffectTexture,
                          ColorSpaceChannelChroma, id);
}

int Quor3ImageCore::checkFilterbankIDSmoothLuma(std::string& id)
{
    return checkTextureId(*this, m_textureFile, txq::TextureFilterbankSmoothLuma, FilterEffectSmooth,
                          ColorSpaceChannelLuma, id);
}

int Quor3ImageCore::checkFilterbankIDSmoothChroma(std::string& id)
{
    return checkTextureId(*this, m_textureFile, txq::TextureFilterbankSmoothChroma, FilterEffectSmooth,
                          ColorSpaceChannelChroma, id);
}

// ---- what the look and texture file code use of the core ----

uint32_t Quor3ImageCore::getNoiseModelVersion()
{
    // The version is read from the loaded noise 4D LUT dataset.
    return m_datasetHandler.getNoise4dLutDataset().noiseModelVersionNumber;
}

int Quor3ImageCore::getTextureMatrix(unsigned nodeId, double* out)
{
    // out must point to nine doubles; it is viewed as a double[9] so that the base getMatrix fills
    // it in place.
    return CameraImageCore::getMatrix(nodeId, *reinterpret_cast<double(*)[9]>(out));
}

} // namespace camera_image_core
