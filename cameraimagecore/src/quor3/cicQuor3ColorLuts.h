#pragma once

#include "colorSpace/cicColorSpace.h"
#include "colorSpace/cicColorSpaces.h"
#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "lutFunc/cicLutFuncCdl.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc/cicLutOrder.h"
#include "lutFunc3D/cicColorSpaceConversion.h"
#include "lutFunc3D/cicColorSpaceConversionGammaOverride.h"
#include "lutFunc3D/cicLut3D.h"
#include "lutFunc3D/cicLut3DWithIntensity.h"
#include "lutFunc3D/cicLutAdapter.h"
#include "lutFunc3D/cicLutComposite3DSmall.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "lutFunc3D/cicMatrixLut.h"
#include "multicamMode/cicCinemaKneeLut.h"
#include "multicamMode/cicMccLut.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

class Quor3ImageCore;

// The colour-LUT slots of the second-generation image cores: the user's Log2Log look cube (with
// an intensity blend), the custom SDR and HDR display renderings (DRTs), the ASC CDL and the
// saturation matrix. On request it assembles the chain of 3D functions that a monitor or output
// needs and derives that output's normalization gain and offset.
//
// The built-in display renderings are left to a subclass (appendDrt and, where used,
// appendDisplayFallback and appendEvfDrt), which appends its stages with appendStage.
//
// Every chain request clears and refills one composite and rewires the conversions, so a returned
// chain stays valid until the next request on the same object. The cubes keep their own copies of
// the tables they are given. One thread at a time.
class Quor3ColorLuts {
public:
    // Output colour spaces (bit i for ColorSpace i) rendered through the HDR DRT: 5, 6, 9, 13, 15,
    // 16 and 17.
    static constexpr uint32_t kHdrOutputMask = 0x3A260;
    // Output colour spaces rendered through the SDR DRT: 0, 1, 2, 3, 4, 8 and 14.
    static constexpr uint32_t kSdrOutputMask = 0x411F;

    // Node ids of the cubes (getLut3dNode, get3dLutParam).
    static constexpr unsigned kNodeLog2LogWithIntensity = 10;
    static constexpr unsigned kNodeLog2Log = 42;
    static constexpr unsigned kUserLutLog2Log = 20000;
    static constexpr unsigned kUserLutSdrDrt = 20001;
    static constexpr unsigned kUserLutHdrDrt = 20002;
    static constexpr unsigned kUserLutLog2LogWithIntensity = 20010;

    // The core must outlive this object; its ColorSpace 0 and Telu4 parameters are read here.
    // normalizationMode 1 normalizes with gain 1 and offset 0, mode 2 fits gain and offset to the
    // chain; updateNormalization refuses any other mode.
    Quor3ColorLuts(Quor3ImageCore* core, int normalizationMode);
    virtual ~Quor3ColorLuts();
    Quor3ColorLuts(const Quor3ColorLuts&) = delete;
    Quor3ColorLuts& operator=(const Quor3ColorLuts&) = delete;

    // Appends the subclass's display rendering of an output colour space.
    virtual void appendDrt(const DisplayColorSpaceBase* colorSpace, unsigned branch) = 0;
    // Appends the subclass's step from PQ to the viewfinder HDR display. CicSignal 26 here.
    virtual void appendDisplayFallback();
    // Appends the subclass's rendering of a viewfinder output after an active cinema knee.
    // CicSignal 26 here.
    virtual void appendEvfDrt(const DisplayColorSpaceBase* colorSpace, unsigned branch);

    // 3001-3003 offsets, 3011-3013 slopes, 3021-3023 powers of red, green, blue; CicSignal 4
    // "Unknown parameter" for any other id.
    void setCdlParameter(unsigned id, double value);
    // The saturation matrix becomes s * identity + (1 - s) * (every row the BT.709 luma weights).
    void setSaturation(double saturation);
    // Nine doubles, row-major; the identity until setSaturation.
    const double* getSaturationMatrix() const { return m_saturationMatrix; }
    // The three CDL channel functions as one RGB function.
    LutFuncTriple& getCdlTriple() { return m_cdlTriple; }

    // Installs a copy of the cube (meshSize^3 RGB entries) into both Log2Log cubes, creating them
    // as needed. CicSignal 3 for a null cube or an unusable mesh size; nothing changes then.
    void setLog2LogLut(int meshSize, const uint16_t* cube, LutOrder order, int scale);
    // Creates the Log2Log cube with intensity when missing and sets its blend between cube and
    // input; returns the intensity now set.
    double setLutIntensity(double intensity);
    // Installs copies of the SDR and the HDR display-rendering cubes, each with its colour space
    // (an entry of the object's own ColorSpaces table; none for an index without entry).
    // CicSignal 3 for a null cube or an unusable mesh size; nothing changes then.
    void setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, ColorSpace sdrColorSpace, const uint16_t* sdrData,
                       int hdrMesh, LutOrder hdrOrder, int hdrScale, ColorSpace hdrColorSpace, const uint16_t* hdrData);

    // 10 and 20010: the Log2Log cube with intensity; 42 and 20000: the plain Log2Log cube (both
    // need both Log2Log cubes); 20001 the SDR DRT, 20002 the HDR DRT. CicSignal 6 for a missing
    // cube, 4 for another id.
    LutFunc3D* getLut3dNode(unsigned id);
    // Scale, mesh size and order of a user cube (20000 and 20010: the plain Log2Log cube; 20001,
    // 20002 the DRTs) and the index of its colour space in the own table (100 when it has none).
    // CicSignal 6 for a missing cube, 3 for another id.
    void get3dLutParam(unsigned id, int& scale, int& meshSize, LutOrder& order, ColorSpace& colorSpace) const;
    bool hasLog2LogLut() const;
    bool hasCustomDrts() const;
    // Deletes the four cubes.
    void resetLuts();

    // The display rendering of an output (node 41): the custom DRT when both are set, else the
    // subclass's rendering.
    LutFunc3D* getDrtChain(const DisplayColorSpaceBase* colorSpace);
    // The full chain of an output: the unshaper when pre-shaped, CDL and saturation when asked,
    // then the Log2Log cube, the display rendering and the active MCC stage. mcc and knee may be
    // null. CicSignal 5 when the chain would exceed ten stages.
    LutFunc3D* getLut3dChain(const DisplayColorSpaceBase* colorSpace, bool withCdl, const multicam_mode::MccLut* mcc,
                             multicam_mode::CinemaKneeLut* knee, unsigned branch, bool preShaped);
    // Appends the custom DRT of an output and its conversion to the display. CicSignal 15 for an
    // output that is neither an SDR nor an HDR output, 3 for a DRT without a display colour space.
    void appendCustomDrt(const DisplayColorSpaceBase* colorSpace, unsigned branch);
    // The normalization gain and offset of an output (see the constructor's mode); CicSignal 7
    // for another mode.
    void updateNormalization(const DisplayColorSpaceBase* colorSpace, unsigned branch, const multicam_mode::MccLut* mcc,
                             multicam_mode::CinemaKneeLut* knee, double& gain, double& offset);

    int getNormalizationMode() const { return m_normalizationMode; }

protected:
    // Adds a stage to the current chain (CicSignal 5 beyond ten stages); the stage is not owned.
    void appendStage(const LutFunc3D* stage);
    Quor3ImageCore* getCore() const { return m_core; }
    const ColorSpaces& getColorSpaces() const { return m_colorSpaces; }

private:
    // A cube with its own copy of the table it was given.
    struct OwnedCube {
        std::unique_ptr<Lut3D> cube;
        std::vector<uint16_t> table;
    };

    void appendLookStages(const DisplayColorSpaceBase* colorSpace, const multicam_mode::MccLut* mcc,
                          multicam_mode::CinemaKneeLut* knee, unsigned branch);
    void installDrt(OwnedCube& drt, int mesh, LutOrder order, int scale, ColorSpace colorSpace,
                    std::vector<uint16_t> table);
    const DisplayColorSpaceBase* drtColorSpace(const Lut3D& drt) const;
    // The output is the core's ColorSpace 9, 17 or 8.
    bool isViewfinderOutput(const DisplayColorSpaceBase* colorSpace) const;

    LutFuncCdl m_cdlRed{1.0, 0.0, 1.0};
    LutFuncCdl m_cdlGreen{1.0, 0.0, 1.0};
    LutFuncCdl m_cdlBlue{1.0, 0.0, 1.0};
    LutFuncTriple m_cdlTriple;
    double m_saturationMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    MatrixLut m_saturationLut;
    Quor3ImageCore* m_core;
    std::unique_ptr<Lut3DWithIntensity> m_log2LogWithIntensity;
    std::unique_ptr<Lut3D> m_log2Log;
    std::vector<uint16_t> m_log2LogTable;
    OwnedCube m_sdrDrt;
    OwnedCube m_hdrDrt;
    ColorSpaces m_colorSpaces;
    ColorSpaceConversion m_generalConversion;
    ColorSpaceConversion m_pqConversion;
    ColorSpaceConversionGammaOverride m_calibrationConversion;
    LutComposite3DSmall m_chain;
    LutAdapter m_cdlAdapter;
    double m_referenceBlack;
    double m_referenceWhite = 1.0;
    int32_t m_normalizationMode;
};

} // namespace camera_image_core
