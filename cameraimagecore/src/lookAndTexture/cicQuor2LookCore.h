#pragma once

#include "colorSpace/cicColorSpaceInfo.h"
#include "lutFunc/cicLutOrder.h"
#include "quor/cicPipelineParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

class Quor2LookFile;

// What the first-generation look file and metadata-atom handlers use of their image core: its
// colour-space registry and target, its parameters, its 3D LUTs and its look. The first-generation
// core implements it; the handlers and the look file hold a plain pointer to their core.
// Operations returning int return an ErrorCode, as the core's public operations do.
class Quor2LookCore {
public:
    virtual ~Quor2LookCore() = default;

    // The registry entry of a colour-space index; null above 17 and for the empty slots.
    virtual const ColorSpaceInfo* getColorSpace(int index) const = 0;

    // The core's look file.
    virtual Quor2LookFile& getLookFile() = 0;
    // Makes the target colour space of the core's own look file the core's target and hands it to
    // the handlers; CicSignal 18 for any other look file.
    virtual void applyLookFileTargetColorSpace(Quor2LookFile& file) = 0;
    // Look parameters back to their defaults, user 3D LUT removed, look file reset.
    virtual int resetLook() = 0;

    // The parameter registry in its order.
    virtual const std::vector<std::shared_ptr<PipelineParameter>>& getParameters() = 0;
    virtual int getParam(unsigned id, double& value) = 0;
    virtual int setParam(unsigned id, double value) = 0;
    virtual int setParamClamped(unsigned id, double value) = 0;
    virtual int resetParam(unsigned id) = 0;

    // mesh^3 RGB entries of a node's 3D LUT function, as 16-bit values of full scale scale.
    virtual int get3dLut(unsigned nodeId, int mesh, uint16_t* out, LutOrder order, int scale) const = 0;
    // Installs table (not copied: it must outlive its installation) as the user 3D LUT of node 10.
    virtual int setUser3dLut(unsigned nodeId, int mesh, const uint16_t* table, LutOrder order, int scale) = 0;
    virtual int resetUser3dLut(unsigned nodeId) = 0;
    virtual bool hasUser3dLut() const = 0;
    virtual void getUser3dLutInfo(int& scale, int& mesh, LutOrder& order) const = 0;

    // The design data of the user LUT and its key, kept by the look file.
    virtual int setUserLutDesignDataKey(const uint8_t* key, uint16_t length) = 0;
    virtual int setUserLutDesignData(const uint8_t* data, uint32_t size) = 0;
};

} // namespace camera_image_core
