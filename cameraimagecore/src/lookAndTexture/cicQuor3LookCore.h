#pragma once

#include "lutFunc/cicLutOrder.h"
#include "multicamMode/cicMccController.h"
#include "quor/cicPipelineParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

class ColorSpaces;

// What the third-generation look file reader and writer use of their image core: the colour-space
// registry, the parameters, the multicam mode with its colour correction, and the three look LUTs
// (20000 Log2Log, 20001 SDR DRT, 20002 HDR DRT). Operations returning int return an ErrorCode.
class Quor3LookCore {
public:
    virtual ~Quor3LookCore() = default;
    virtual const ColorSpaces& getColorSpaces() const = 0;
    // The parameter registry in its order.
    virtual const std::vector<std::shared_ptr<PipelineParameter>>& getParameters() = 0;
    virtual int setParamClamped(unsigned id, double value) = 0;
    // Non-zero when multicam mode is on.
    virtual int getMulticamMode() const = 0;
    virtual multicam_mode::MccController& getMccController() = 0;
    virtual bool hasLog2LogLut() const = 0;
    virtual bool hasCustomDrts() const = 0;
    // Scale, mesh size, sample order and colour space of an installed look LUT.
    virtual int get3dLutParam(unsigned lutId, int& scale, int& mesh, LutOrder& order, int& colorSpace) const = 0;
    // mesh^3 RGB entries of a look LUT as 16-bit values of full scale scale.
    virtual int get3dLut(unsigned lutId, int mesh, uint16_t* out, LutOrder order, int scale) const = 0;
    virtual int setLog2LogLut(int mesh, const uint16_t* samples, LutOrder order, int scale) = 0;
    virtual int setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, int sdrColorSpace,
                              const uint16_t* sdrSamples, int hdrMesh, LutOrder hdrOrder, int hdrScale,
                              int hdrColorSpace, const uint16_t* hdrSamples) = 0;
};

} // namespace camera_image_core
