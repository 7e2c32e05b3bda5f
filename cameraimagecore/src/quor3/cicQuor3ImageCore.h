#pragma once

#include "cicFilterSelection.h"
#include "colorSpace/cicColorSpace.h"
#include "colorSpace/cicColorSpaces.h"
#include "colorSpace/cicDisplayCalibration.h"
#include "datasets/cicDatasetHandler.h"
#include "lookAndTexture/cicQuor3LookCore.h"
#include "lookAndTexture/cicQuor3TextureCore.h"
#include "lookAndTexture/cicQuorLookFile4.h"
#include "lookAndTexture/cicQuorTextureFile.h"
#include "lutFunc/cicTelu4.h"
#include "lutFunc3D/cicVideoEncoder.h"
#include "multicamMode/cicCinemaKneeLut.h"
#include "multicamMode/cicMccController.h"
#include "multicamMode/cicMulticamLog2LogRendering.h"
#include "quor/cicCameraImageCore.h"
#include "quor3/cicQuor3DumpFile.h"
#include "quor3/cicQuor3Types.h"
#include "quorcore/cicQuorcore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {

class DisplayColorSpaceBase;
class Quor3ColorLuts;

// Hands the texture file code the core's matrices under the interface's pointer form, so that the
// core itself keeps only the array forms of getMatrix (an array argument would fit both).
class Quor3TextureCoreMatrix : public Quor3TextureCore {
public:
    int getMatrix(unsigned nodeId, double* out) final { return getTextureMatrix(nodeId, out); }

protected:
    virtual int getTextureMatrix(unsigned nodeId, double* out) = 0;
};

// The abstract image core of the third camera generation: the Telu4 log curve, the display colour
// spaces, the optional colour-LUT set, the look and texture of the core, the pipeline dump
// writer, the multicam rendering stages and colour correction, the tuning datasets with their
// QUORCORE access, and the colour-temperature and tint overrides. It adds 21 operations to the 36
// of the base; the order of the virtual operations is shared with the camera-internal core and
// must not change.
//
// Public methods return an ErrorCode and never let an exception escape; many forward to a do_
// operation of the derived core inside executeGuarded.
class Quor3ImageCore : public CameraImageCore, public Quor3LookCore, public Quor3TextureCoreMatrix {
public:
    Quor3ImageCore(int cameraType, int pipelineType, const Telu4Params& params);
    ~Quor3ImageCore() override;

    // Overrides of the base, in its order.
    // size entries of a Telu4 node's curve; 256 <= size <= 262144.
    int getLut(unsigned nodeId, int size, double* out) const override;
    int getLut(unsigned nodeId, int size, uint16_t* out, int scale, bool noUpdate) const override;
    int getRgbLut(unsigned nodeId, int size, double* out, LutOrder order) override;
    int getRgbLut(unsigned nodeId, int size, uint16_t* out, LutOrder order, int scale, bool noUpdate) override;
    // Samples a Telu4 curve over its code range; leaves out untouched for any other function.
    void sampleLutToDouble(LutFunc* function, int count, double* out) const override;
    // CicSignal 7 without the colour-LUT set.
    LutFunc3D* get3dLutFunc(unsigned nodeId) const override;
    // Node 11: parameter 6001 as the gain and 6002 as the offset of all three channels.
    void do_getRgbGainOffset(unsigned nodeId, double* gainOffset) override;
    void updateWhiteBalance() override;
    void setCctAndTint(double colorTemperature, double tint) override;
    void setRgbGains(double redGain, double blueGain) override;
    void setExposureIndex(double exposureIndex) override;
    void handleConfigurationChanged(unsigned configuration) override;

    // The operations this class adds, in their order.
    virtual DisplayColorSpaceBase* getMonitorDisplayColorSpace(ColorSpace colorSpace, unsigned monitorId) = 0;
    // CicSignal 18: only a real camera knows its colour spaces.
    virtual bool getColorSpaceInformation(unsigned id);
    // Loads one dataset container and marks the nodes that depend on its kind as changed.
    virtual int loadImagingParameterData(const uint8_t* data, size_t size);
    virtual std::string do_getActiveFilterbankId(unsigned nodeId, ColorSpaceChannel channel,
                                                 FilterEffect effect) const = 0;
    virtual void do_setActiveFilterbankIds(txq::QuorTextureFile& texture) = 0;
    virtual LutFunc3D* do_get3dLut(unsigned nodeId) = 0;
    virtual LutFunc3D* do_get3dLut(unsigned nodeId, ColorSpace target) = 0;
    virtual LutFunc3D* do_get3dLut(unsigned nodeId, LutMode& mode) = 0;
    virtual void do_setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale) = 0;
    virtual void do_getRgbGain(unsigned nodeId, RgbGain& gain) = 0;
    virtual void onWhiteBalanceChanged(bool colorTemperatureChanged, bool tintChanged) = 0;
    virtual int do_loadTexture(const uint8_t* data, size_t size, bool skipIdCheck);
    virtual int do_saveTexture(uint8_t* buffer, size_t& size, bool allGroups);
    virtual void do_getMatrix4VideoEncoder(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                                           int inputOffsetBits, Int32Vec3& outputOffset, int outputOffsetBits,
                                           EncoderRange range, EncoderSignal signal, bool noMark) = 0;
    // Runs at the end of resetLook.
    virtual void onLookReset() = 0;
    virtual void do_updateNormalization() = 0;
    virtual double setLutIntensity(double intensity) = 0;
    virtual void do_setMulticamMode(uint8_t mode) = 0;
    virtual void do_setDisplayCalibration(const DisplayCalibration* calibration, int monitorId) = 0;
    virtual const DisplayCalibration* do_getDisplayCalibration(int monitorId) = 0;
    // Runs whenever the multicam colour correction changes.
    virtual void onMccChanged() = 0;

    // Accessors.
    Telu4* getTelu4() const { return m_telu4.get(); }
    Telu4Params* getTelu4Params() { return &m_telu4Params; }
    // Null above 17 and for an empty slot.
    DisplayColorSpace* getColorSpace(ColorSpace index) const;
    // ColorSpaceNone when the entry is not in the table.
    ColorSpace getColorSpaceIndex(const DisplayColorSpaceBase* entry) const;
    std::shared_ptr<Quor3DumpFile> getDumpFile() const { return m_dumpFile; }
    void setMulticamMode(uint8_t mode) { do_setMulticamMode(mode); }
    void updateNormalization() { do_updateNormalization(); }
    // The effective white balance: the override while one is set, else parameter 2001 or 2003.
    double getColorTemperature() const;
    double getTint() const;
    static const char* getVersionString() { return "1.0"; }

    // 3D LUTs (meshSize^3 points, blue fastest).
    int get3dLut(unsigned nodeId, int meshSize, double* out, LutOrder order);
    // Nodes 10 and 41 rendered for a target colour space.
    int get3dLut(unsigned nodeId, int meshSize, double* out, LutOrder order, ColorSpace target);
    // Unless noUpdate, the node records the read-out.
    int get3dLut(unsigned nodeId, int meshSize, uint16_t* out, LutOrder order, int scale, bool halfGrid, bool noUpdate);
    int get3dLut(unsigned nodeId, int meshSize, uint16_t* out, LutMode& mode, LutOrder order, int scale, bool halfGrid,
                 bool noUpdate);
    // 3 <= meshSize <= 65; no node is updated.
    int get3dLut(unsigned nodeId, int meshSize, uint16_t* out, LutOrder order, int scale, ColorSpace target);
    int get3dLutParam(unsigned nodeId, int& scale, int& meshSize, LutOrder& order, ColorSpace& colorSpace);
    int setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale) override;
    int setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, ColorSpace sdrColorSpace, const uint16_t* sdrData,
                      int hdrMesh, LutOrder hdrOrder, int hdrScale, ColorSpace hdrColorSpace, const uint16_t* hdrData);

    // Gains.
    int getRgbGain(unsigned nodeId, RgbGain& gain);
    // The gains times scale, rounded half away from zero; unless noUpdate the node records scale.
    int getRgbGain(unsigned nodeId, Int32RgbGain& gain, int scale, bool noUpdate);

    // Display calibration: a 927-byte blob with CRC, or a record.
    int setDisplayCalibration(const uint8_t* data, size_t size, int monitorId);
    int setDisplayCalibration(const DisplayCalibration* calibration, int monitorId);
    // Null after logging when the derived core fails.
    const DisplayCalibration* getDisplayCalibration(int monitorId);

    // The 1024-entry renoise patch of node 29; out must hold 1024 entries. 4 for another node.
    int getRenoisePatch(unsigned nodeId, float* out, int& count) const;
    int getRenoisePatch(unsigned nodeId, int32_t* out, int& count) const;
    // A pass-through kernel of nTaps taps with bits fraction bits.
    int getUnityKernel(std::vector<int>& kernel, int nTaps, int bits) const;

    // Look.
    int loadLook(const uint8_t* data, size_t size);
    int saveLook(uint8_t* buffer, size_t& size, bool allGroups);
    // 7 at once without the colour-LUT set.
    int resetLook();
    int setCcmIdentifier(const uint8_t* data, unsigned length);
    void getCcmIdentifier(const uint8_t*& data, unsigned& length) const;
    // LUT ids 20000 Log2Log, 20001 SDR DRT, 20002 HDR DRT.
    int setLutFileName(unsigned lutId, const uint8_t* name, unsigned length);
    int setLutDesignData(unsigned lutId, const uint8_t* data, unsigned length);
    int setLutDesignDataKey(unsigned lutId, const uint8_t* key, unsigned length);
    int getLutFileName(unsigned lutId, const uint8_t*& data, unsigned& length) const;
    int getLutDesignData(unsigned lutId, const uint8_t*& data, unsigned& length) const;
    int getLutDesignDataKey(unsigned lutId, const uint8_t*& data, unsigned& length) const;

    // Texture.
    int loadTexture(const uint8_t* data, const size_t& size, bool skipIdCheck);
    int saveTexture(uint8_t* buffer, size_t& size, bool allGroups);
    // Every texture parameter back to its default.
    int do_resetTexture();
    int setTextureNote(const uint8_t* data, unsigned length);
    void getTextureNote(const uint8_t*& data, unsigned& length) const;
    int setFilterbankIDTextureLuma(const uint8_t* id, unsigned length);
    int setFilterbankIDTextureLuma(const std::string& id);
    int setFilterbankIDTextureChroma(const uint8_t* id, unsigned length);
    int setFilterbankIDTextureChroma(const std::string& id);
    int setFilterbankIDSmoothLuma(const uint8_t* id, unsigned length);
    int setFilterbankIDSmoothLuma(const std::string& id);
    int setFilterbankIDSmoothChroma(const uint8_t* id, unsigned length);
    int setFilterbankIDSmoothChroma(const std::string& id);
    // The 64-byte ID fields.
    const uint8_t* getFilterbankIDTextureLuma() const;
    const uint8_t* getFilterbankIDTextureChroma() const;
    const uint8_t* getFilterbankIDSmoothLuma() const;
    const uint8_t* getFilterbankIDSmoothChroma() const;
    // Up to ten sets of three doubles; the setters refuse more with 3.
    txq::IdealNoiseSets getIdealNoiseLutRenoiserParams(int& count) const;
    int setIdealNoiseLutRenoiserParams(const double* sets, int count);
    txq::IdealNoiseSets getIdealNoiseLutAfaParams(int& count) const;
    int setIdealNoiseLutAfaParams(const double* sets, int count);

    // Filterbank IDs. Channels 1 luma, 2 chroma; effects 1 texture, 2 smooth.
    int getActiveFilterbankId(unsigned nodeId, int channel, int effect, std::string& id) override;
    int setActiveFilterbankIds(txq::QuorTextureFile& texture) override;
    // False when no filterbank dataset is loaded (logged).
    bool isValidFilterbankIdForMainScalers(int effect, int channel, const std::string& id) override;
    // 0 when the texture's ID is valid for its scaler, else 31; id receives the texture's ID.
    int checkFilterbankIDTextureLuma(std::string& id);
    int checkFilterbankIDTextureChroma(std::string& id);
    int checkFilterbankIDSmoothLuma(std::string& id);
    int checkFilterbankIDSmoothChroma(std::string& id);

    // What the look and texture file code use of the core.
    const ColorSpaces& getColorSpaces() const override { return *m_colorSpaces; }
    const std::vector<std::shared_ptr<PipelineParameter>>& getParameters() override
    {
        return CameraImageCore::getParameters();
    }
    int setParamClamped(unsigned id, double value) override
    {
        return CameraImageCore::setParamClamped(static_cast<int>(id), value);
    }
    int getMulticamMode() const override { return m_multicamMode; }
    multicam_mode::MccController& getMccController() override { return m_mccController; }
    bool hasLog2LogLut() const override;
    bool hasCustomDrts() const override;
    int get3dLutParam(unsigned lutId, int& scale, int& mesh, LutOrder& order, int& colorSpace) const override;
    int get3dLut(unsigned lutId, int mesh, uint16_t* out, LutOrder order, int scale) const override
    {
        return CameraImageCore::get3dLut(lutId, mesh, out, order, scale);
    }
    int setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, int sdrColorSpace, const uint16_t* sdrData,
                      int hdrMesh, LutOrder hdrOrder, int hdrScale, int hdrColorSpace,
                      const uint16_t* hdrData) override;
    using CameraImageCore::countParametersInGroup;
    using CameraImageCore::getMatrix;
    int countParametersInGroup(bool anyGroup, int group) override
    {
        return CameraImageCore::countParametersInGroup(anyGroup, group);
    }
    // The noise model version of the loaded Noise 4D LUT dataset; CicSignal 6 when none is loaded.
    uint32_t getNoiseModelVersion() override;

    DatasetHandler& getDatasetHandler() { return m_datasetHandler; }
    QuorcoreHandler& getQuorcoreHandler() { return m_quorcoreHandler; }
    // CicSignal 7 when the core could not create its look file.
    QuorLookFile4& getLookFile() const;
    txq::QuorTextureFile& getTextureFile() { return m_textureFile; }

protected:
    int getTextureMatrix(unsigned nodeId, double* out) override;

    std::unique_ptr<Telu4> m_telu4;
    std::unique_ptr<Quor3ColorLuts> m_colorLuts;
    std::shared_ptr<ColorSpaces> m_colorSpaces;
    std::unique_ptr<QuorLookFile4> m_lookFile;
    txq::QuorTextureFile m_textureFile;
    std::shared_ptr<Quor3DumpFile> m_dumpFile;
    uint8_t m_multicamMode = 0;
    multicam_mode::MulticamLog2LogRendering m_multicamRendering;
    multicam_mode::CinemaKneeLut m_cinemaKneeLut;
    multicam_mode::MccController m_mccController;
    DatasetHandler m_datasetHandler;
    QuorcoreHandler m_quorcoreHandler;
    double m_colorTemperatureOverride = 0.0;
    bool m_colorTemperatureOverrideSet = false;
    double m_tintOverride = 0.0;
    bool m_tintOverrideSet = false;
    Telu4Params m_telu4Params;
};

} // namespace camera_image_core
