#pragma once

#include "colorSpace/cicColorSpaceInfo.h"
#include "lutFunc/cicLut.h"
#include "lutFunc/cicLutComposite.h"
#include "lutFunc/cicLutFuncCdl.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc/cicLutOrder.h"
#include "lutFunc/cicTelu3.h"
#include "lutFunc3D/cicColorConversionFunc.h"
#include "lutFunc3D/cicLut3D.h"
#include "lutFunc3D/cicLutAdapter.h"
#include "lutFunc3D/cicLutComposite3DSmall.h"
#include "lutFunc3D/cicMatrixLut.h"
#include "lutFunc3D/cicZentaLegacyLook.h"
#include "quor2/cicQuor2VideoLookTransform.h"
#include "quor2/cicQuor2VideoLut.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

class Quor2ImageCore;

// The colour functions of the first-generation image core and their composition into the 3D LUTs
// of nodes 10 and 12 to 15: ASC CDL and saturation, the video look (or, with a user 3D LUT, the
// user LUT followed by the look transform), and the conversion of the target colour space to
// colour space 0. Every 3D-LUT request rebuilds one composite: callers evaluate or sample it
// before the next request. One thread at a time.
class Quor2ColorLuts {
public:
    Quor2ColorLuts(const Telu3Params& params, Quor2ImageCore* core);
    Quor2ColorLuts(const Quor2ColorLuts&) = delete;
    Quor2ColorLuts& operator=(const Quor2ColorLuts&) = delete;

    void setExposureIndex(double exposureIndex) { m_telu3->setExposureIndex(exposureIndex); }
    void setGraySignal(double value) { m_telu3->setGraySignal(value); }
    void setTargetColorSpace(const ColorSpaceInfo* space);
    // 3001-3003 offsets, 3011-3013 slopes, 3021-3023 powers of red, green, blue.
    void setCdlParameter(unsigned id, double value);
    void setSaturation(double saturation);
    void setToneMapParameters(double first, double second);
    // The look parameters 5040, 5051 and 5061 to 5075.
    void setVideoParameter(unsigned id, double value);

    // Installs a copy of the table (mesh^3 RGB entries) as the user 3D LUT.
    void setUser3dLut(int mesh, const uint16_t* table, LutOrder order, int scale);
    bool hasUser3dLut() const { return !m_userLutTable.empty(); }
    void resetUser3dLut();
    void getUser3dLutInfo(int& scale, int& mesh, LutOrder& order) const;

    LutFunc3D* get3dLutFunc(unsigned nodeId);
    // Fits the normalising gain and offset to the look and stores them in the node-11 function.
    void fitGainOffset(double& gain, double& offset);
    // Refills the grey response of the look; returns the grey curve (grey response, then gain and offset).
    LutFunc* updateGreyCurve();

    const std::shared_ptr<Telu3>& getTelu3() const { return m_telu3; }
    const std::shared_ptr<LutFunc>& getLutNode5() const { return m_lutNode5; }
    void setLutNode5(std::shared_ptr<LutFunc> function) { m_lutNode5 = std::move(function); }
    LutFuncTriple& getCdlTriple() { return m_cdlTriple; }
    LutFuncCdl& getGainOffsetCdl() { return m_gainOffsetCdl; }
    const LutFuncCdl& getCdlGreen() const { return m_cdlGreen; }
    const double* getSaturationMatrix() const { return m_satMatrix; }

private:
    Quor2VideoLutInterface& activeLook();
    LutFunc3D* buildChain(bool withCdl, bool toTarget, bool withLookTransform);
    const LutFunc3D* getUserLut3d();

    std::shared_ptr<Telu3> m_telu3;
    std::shared_ptr<LutFunc> m_lutNode5;
    double m_satMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    LutFuncCdl m_cdlRed{1.0, 0.0, 1.0};
    LutFuncCdl m_cdlGreen{1.0, 0.0, 1.0};
    LutFuncCdl m_cdlBlue{1.0, 0.0, 1.0};
    LutFuncTriple m_cdlTriple;
    std::unique_ptr<Quor2VideoLut> m_videoLut;
    std::unique_ptr<Quor2VideoLookTransform> m_lookTransform;
    LutFuncCdl m_gainOffsetCdl{1.0, 0.0, 1.0};
    LutAdapter m_cdlAdapter;
    Quor2ImageCore* m_core;
    LutComposite3DSmall m_chain;
    MatrixLut m_saturationLut;
    double m_fitBlack;
    double m_fitWhite = 1.0;
    const ColorSpaceInfo* m_targetColorSpace = nullptr;
    ColorConversionFunc m_toColorSpace0;
    uint16_t m_greyTable[33] = {};
    std::unique_ptr<Lut> m_greyLut;
    std::unique_ptr<LutComposite> m_greyCurve;
    std::unique_ptr<ZentaLegacyLook> m_legacyLook;
    std::vector<uint16_t> m_userLutTable;
    int32_t m_userLutMesh = 0;
    LutOrder m_userLutOrder = LutOrderPlanar;
    int32_t m_userLutScale = 1;
    std::unique_ptr<Lut3D> m_userLut;
};

} // namespace camera_image_core
