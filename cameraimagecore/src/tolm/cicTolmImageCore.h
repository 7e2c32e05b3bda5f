#pragma once

#include "auraCalc/cicAuraCalculatorLinear.h"
#include "lutFunc/cicTelu4HwLut.h"
#include "lutFunc3D/cicLut3dGreenLookup.h"
#include "noiseReduction/cicSarn1.h"
#include "quor/cicFixedPointTypes.h"
#include "quor3Camera/cicQuor3CameraImageCore.h"
#include "quorcore/cicQuorcore.h"
#include "tolm/cicTolmMonitorBranch.h"
#include "tolm/cicTolmMonitorPath.h"
#include "tolm/cicTolmTftView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

// The second-generation image core of the paths inside a camera: the main RAW path with its
// QUORCORE encoding nodes and six monitor branches (two viewfinders, two SDI monitors, the TFT
// display and the look-recording output). Node and parameter ids are branch | code (MonitorBranch).
//
// Construction never throws: a failed step is logged and leaves isInitialized() false, and every
// member that the step would have built reports a CicSignal when an operation reaches it. The
// camera side completes the class with cameraSideOperation. The order of the virtual operations
// continues that of Quor3CameraImageCore and must not change.
//
// Its getMatrix overrides hide the texture interface's pointer form on purpose (see
// Quor3TextureCoreMatrix), which clang's -Wall would report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class TolmImageCore : public Quor3CameraImageCore {
public:
    using MonitorPath = TolmMonitorPath;

    // cameraTypeId 10 or 11 (another value is logged and construction goes on); sensor selects
    // the built-in preview-scaler banks; sarnDataset is the default noise-reduction dataset.
    TolmImageCore(unsigned cameraTypeId, SensorID sensor, int sarnDataset);
    ~TolmImageCore() override;

    using Quor3CameraImageCore::do_getScalerNode;

    // Largest segment counts the sparse-LUT getters write: the Telu4 hardware LUT's arrays and
    // each of the six arrays of a YCbCr noise LUT (the segment count of both noise configurations).
    static constexpr int kTeluSparseLutCapacity = 994;
    static constexpr int kSparseNoiseLutCapacity = 29;

    // The matrix node must exist (category 0x31); the result is the base's getMatrix.
    int getMatrix(unsigned nodeId, double (&matrix)[9]) override;
    // Unless noMark the node records the read-out (coefficient bits log2(scale), scale, no offsets).
    int getMatrix(unsigned nodeId, Int32Mat3x3& matrix, int scale, bool noMark) override;
    void do_getMatrix(unsigned nodeId, double* matrix) override;
    LutFunc* getLutFunc(unsigned nodeId, bool noMark) const override;
    LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    // Applies the changed parameter to its member and marks the nodes that depend on it; CicSignal
    // 4 "Unknown parameter in handleParamChanged" for a code without a reaction.
    void handleParamChanged(PipelineParameter& parameter, double oldValue) override;
    // A branch's false-colour mode (id branch | 21): stores the flag, renormalizes and marks the
    // branch; CicSignal 4 "Unknown mode" for another id.
    void handleModeChanged(PipelineMode& mode) override;
    // code := id & 0xFFFFFF, branch := id & 0xFF000000.
    void splitId(unsigned& id, unsigned& branch) override;
    bool createNodes() override;
    bool createAuxiliaryNodes() override;
    bool createParameters() override;
    bool createModes() override;
    // The branch's calibrated panel space: the SDR one for ColorSpace 8, the HDR one for 9 and 17;
    // CicSignal 3 "Unknown ColorSpace!" for another colour space.
    DisplayColorSpaceBase* getMonitorDisplayColorSpace(ColorSpace colorSpace, unsigned monitorId) override;
    // Whether the branch's display calibration applies: its LUT path mode is 2 or 3.
    bool getColorSpaceInformation(unsigned branch) override;
    LutFunc3D* do_get3dLut(unsigned nodeId) override;
    LutFunc3D* do_get3dLut(unsigned nodeId, ColorSpace target) override;
    LutFunc3D* do_get3dLut(unsigned nodeId, LutMode& mode) override;
    void do_setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale) override;
    void do_getRgbGain(unsigned nodeId, RgbGain& gain) override;
    void onWhiteBalanceChanged(bool colorTemperatureChanged, bool tintChanged) override;
    void do_getMatrix4VideoEncoder(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                                   int inputOffsetBits, Int32Vec3& outputOffset, int outputOffsetBits,
                                   EncoderRange range, EncoderSignal signal, bool noMark) override;
    // Marks the 3D LUT nodes of the display branches and the look recording's CDL LUT.
    void onLookReset() override;
    // updateBranchNormalization for TFT, EVF A, EVF B, MON A, MON B and look recording.
    void do_updateNormalization() override;
    // CicSignal 7 without the colour-LUT object.
    double setLutIntensity(double intensity) override;
    void do_setMulticamMode(uint8_t mode) override;
    void do_setDisplayCalibration(const DisplayCalibration* calibration, int monitorId) override;
    const DisplayCalibration* do_getDisplayCalibration(int monitorId) override;
    // The SDI monitors show the MCC stage: marks their 3D LUTs and renormalizes them.
    void onMccChanged() override;
    void do_setMonitorColorSpace(unsigned monitorId, const DisplayColorSpaceBase* colorSpace) override;
    // Marks the CDL LUT node of every branch whose false colour is on.
    void onFalseColorZonesChanged() override;
    void do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int coefficientBits, int phaseBits,
                          bool& singleStage) override;
    void do_getScalerNode(unsigned nodeId, const FilterT<double>*& bank) override;
    void do_getDefaultCalibration(unsigned monitorId, const DisplayCalibration** out) override;
    // The base's settings, then 4, 4, 1 and 1 parallel FPGA cores on the horizontal luma,
    // horizontal chroma, vertical luma and vertical chroma main-scaler sets.
    void updateScalerCalculators() override;
    // Node 11 of the main path or a branch: the branch's normal gain and offset parameters; node
    // 43: the fixed Mezzanine normalization. Marks the node used.
    void do_getRgbGainOffset(unsigned nodeId, double* gainOffset) override;

    // The Y'CbCr encoder matrix and output offsets of an SDI or look-recording node 26 for the
    // branch's output colour space. Unless noMark the node records the request.
    int getMatrix4VideoEncoder(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                               int inputOffsetBits, Int32Vec3& outputOffset, int outputOffsetBits, EncoderRange range,
                               EncoderSignal signal, bool noMark);
    // The integer matrix (rounded matrix times scale) and its fixed-point offsets; unless noMark
    // the node records scale and both offset scales. Signals are returned as their code.
    int getMatrixWithOffsets(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                             int inputOffsetScale, Int32Vec3& outputOffset, int outputOffsetScale, bool noMark);
    // The offsets that go with a matrix node (both zero unless the node needs them); 4 for a node
    // without matrix offsets, else 0.
    int computeMatrixOffsets(unsigned nodeId, Int32Vec3& inputOffset, int inputOffsetScale, Int32Vec3& outputOffset,
                             int outputOffsetScale) const;

    // Scaler, noise-table, denoiser and QUORCORE services. Each runs guarded and returns an
    // ErrorCode; unless noMark the node is marked used and records the request.
    // The FPGA stepping of a preview scaler; the node records bitsA and bitsB as its FPGA bits.
    int getAuraFpgaParams(unsigned nodeId, int bitsA, int bitsB, int& phaseOffset, int& step, bool noMark);
    // Node 20: a copy of the burst denoiser's parameters.
    int getSarn1(unsigned nodeId, Sarn1& out, bool noMark);
    // Node 23: the Telu4 hardware LUT's code positions and step widths for codeBits-bit codes;
    // positions and widths must hold kTeluSparseLutCapacity entries. The node records codeBits
    // even when the call fails.
    int getTeluSparseLutNode(unsigned nodeId, int codeBits, int32_t* positions, int32_t* widths, int& count,
                             bool noMark);
    // Node 24: the Telu4 hardware gain.
    int getLutGainNode(unsigned nodeId, int& gain, bool noMark);
    // Node 27 (renoiser, scale 128): the luma LUT into y1 (deltas) and y2 (bases), the chroma
    // arrays and counts untouched. Node 30 (AFA noise, scale 32768): the inverse luma, Cb and Cr
    // LUTs. Every array must hold kSparseNoiseLutCapacity entries; a larger result is refused with
    // code 5 before anything is written. The node records scale even when the call fails.
    int getYcbCrSparseNoiseLutNode(unsigned nodeId, int scale, int32_t* y1, int32_t* y2, int32_t* cb1, int32_t* cb2,
                                   int32_t* cr1, int32_t* cr2, int& yCount, int& cbCount, int& crCount, bool noMark);
    // Marks the two encoder nodes changed, then selects the profile.
    int setQuorcoreProfile(uint8_t profileId, uint8_t ratioFull, uint8_t ratioLow);
    int getQuorcoreProfileList(QuorcoreProfileBasicInfo* list, uint8_t& count) const;
    // Node 45: the core-image encoder's budget; node 46: the detail-data encoder's.
    int getQuorcoreEncoderSetting(unsigned nodeId, RateControlSetting& out, bool noMark) const;
    // Node 54.
    int getQuorcoreDitheringNoiseVector(ColorPoint<int8_t> (&out)[QuorcoreHandler::kNoiseVectorSize],
                                        bool noMark) const;
    int getQuorcoreDitheringInformation(float& strength, float& saturation) const;
    // Node 52 and node 53; the node records both bit counts.
    int getQuorcoreDecompositionKernels(unsigned fractionBits, unsigned bitWidth, QuorcoreKernelSets<int32_t>& out,
                                        bool noMark) const;
    int getQuorcoreReconstructionKernels(unsigned fractionBits, unsigned bitWidth, QuorcoreKernelSets<int32_t>& out,
                                         bool noMark) const;
    // Node 48: the log encoding table; node 49: the inverse. The node records the mode.
    int getQuorcoreLogSparseLut(unsigned nodeId, SparseLutMode mode, int32_t (&base)[QuorcoreHandler::kSparseLutSize],
                                int32_t (&delta)[QuorcoreHandler::kSparseLutSize], bool noMark);

    // Supplied by the camera side; nothing in this library calls it.
    virtual void cameraSideOperation() = 0;
    // The path of one of the six branch values; CicSignal 3 "Unknown monitor!" for any other value
    // and for a path that construction did not build.
    virtual std::shared_ptr<MonitorPath> getMonitorPath(unsigned branch);
    // Marks the nodes of the branch that a look or colour-space change affects.
    virtual void updateMonitorBranch(unsigned branch);
    // The TFT preview scaler's start-up settings: 4 taps and 1 parallel FPGA core.
    virtual void initPreviewScalerCalculator(aura_calc::AuraCalculatorLinear& calculator);

    // Writes the pipeline dump into buffer (0x140000 bytes) and its length into size; with
    // allParameters every parameter of a non-zero group goes in, else the camera state. On
    // failure the buffer holds a partial image and size is not written.
    int getDumpBuffer(unsigned char* buffer, unsigned long& size, bool allParameters) const;

    // Look mode 1, 2, 4 or 5 of a branch; a change renormalizes and marks the branch.
    int setMonitorLook(unsigned branch, LookMode lookMode);
    // EVF A and EVF B take any value, the TFT 0 or 1; 3 for anything else, with nothing changed.
    int setMonitorLutPathMode(unsigned branch, unsigned value);
    // EVF A and EVF B only; 3 for another branch.
    int setEvfBoost(unsigned branch, bool on);
    // Derives the branch's normalization gain and offset from its output chain, stores them in
    // the branch's normal gain and offset parameters and bypasses node 11 of the branch when
    // they are 1 and 0.
    void updateBranchNormalization(unsigned branch);

protected:
    // The preview-scaler calculator of a LIFA node: code 39 of EVF A, EVF B, MON A or MON B the
    // branch's horizontal one, any other code of these branches the vertical one, the TFT branch
    // its single one. CicSignal 4 "Unknown Filter Instance" for another branch or a calculator
    // that construction did not build.
    aura_calc::AuraCalculatorLinear& getPreviewScalerCalculator(unsigned nodeId) const;
    // CicSignal 6 when construction did not build them.
    Telu4HwLut& getTelu4HwLut() const;
    Sarn1& getSarn1() const;
    Lut3dGreenLookup& getFaceDetectLookup() { return m_faceDetectLookup; }
    // What an operation that needs the colour-LUT object reports (code 7) without one.
    static constexpr const char* kNoColorLutsForMethod =
        "The use of this method is only allowed after initializing the mColorLuts via the initializeQuorColorLuts "
        "method!";

private:
    void construct(unsigned cameraTypeId, SensorID sensor, int sarnDataset);
    void createPreviewScalerCalculators();
    void createMonitorPaths();
    // The EVF and MON preview scalers' start-up settings: 5 taps and 4 parallel FPGA cores.
    void initMonitorPreviewScalerCalculator(aura_calc::AuraCalculatorLinear& calculator);
    // The path of a monitor branch, or null for another value or a path construction did not build.
    MonitorPath* findMonitorPath(unsigned branch) const;
    // CicSignal 7 with the message when the colour-LUT object has not been set up.
    Quor3ColorLuts& requireColorLuts(const char* message) const;
    Sarn2& requireSarn2() const;
    // Horizontal luma, horizontal chroma, vertical luma, vertical chroma; CicSignal 6 when
    // construction did not build them.
    std::array<aura_calc::AuraCalculatorAdaptiveSet*, 4> mainScalerSets() const;
    // The preview-scaler calculators of a branch (horizontal and vertical, or the TFT's single one);
    // CicSignal 4 "Unknown or unsupported branchId!" for any other branch.
    std::vector<aura_calc::AuraCalculatorLinear*> previewScalerCalculators(unsigned branch) const;
    void setLuminanceLevel(unsigned branch, double value);
    // The rows of handleParamChanged, by the kind of member the parameter sets.
    bool applyNoiseReductionParameter(unsigned code, double value);
    bool applyLookParameter(unsigned code, double value);
    bool applyMulticamRenderingParameter(unsigned code, double value);
    bool applyPreviewScalerParameter(unsigned code, unsigned branch, double value);
    bool applyMainScalerParameter(unsigned code, double value);

    // The index of the path's output colour space in the core's table, found by its name;
    // ColorSpaceNone when it is not there.
    ColorSpace pathColorSpaceIndex(const MonitorPath& path) const;
    void getCdlMatrix(unsigned branch, double* matrix);
    void getMonitorMatrix(unsigned branch, double* matrix);
    LutFuncRgb* getCdlLutFunction(unsigned branch);
    LutFuncRgb* getCalibrationLutFunction(unsigned branch);
    // The white balance of the QUORCORE encoding: the gains clamped into the dataset's limits, or
    // with residual what the clamped gains leave to apply. Neutral in monochrome mode.
    void computeQuorcoreWhiteBalance(bool residual, RgbGain& gain);

    // EVF A horizontal, EVF A vertical, EVF B h, EVF B v, MON A h, MON A v, MON B h, MON B v.
    std::array<std::shared_ptr<aura_calc::AuraCalculatorLinear>, 8> m_previewCalculators;
    std::shared_ptr<aura_calc::AuraCalculatorLinear> m_tftCalculator;
    std::unique_ptr<Telu4HwLut> m_telu4HwLut;
    std::unique_ptr<Sarn1> m_sarn1;
    // Indexed like kMonitorBranches.
    std::array<std::shared_ptr<MonitorPath>, kMonitorBranches.size()> m_monitorPaths;
    TolmTftView m_tftView;
    Lut3dGreenLookup m_faceDetectLookup;
    LutFuncRgb m_identityRgb;
    LutFunc3D m_identity3d;
};
#pragma GCC diagnostic pop

} // namespace camera_image_core
