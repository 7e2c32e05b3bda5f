#pragma once

#include "colorSpace/cicColorSpaces.h"
#include "lookAndTexture/cicQuor2LookCore.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2LookFileInfoHandler.h"
#include "lookAndTexture/cicQuor2LutHandler.h"
#include "lookAndTexture/cicQuor2ParamHandlers.h"
#include "lookAndTexture/cicQuor2QuorRawVideoLutHandler.h"
#include "lutFunc3D/cicLut3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TestSupport {

// A first-generation core reduced to what the look file and the atom handlers use: the
// colour-space registry and target, a parameter registry with the video, CDL, normalising and two
// processing parameters, a user 3D LUT evaluated by a Lut3D, the look file and the seven handlers,
// kept in step with the target as the real core keeps them. Nodes 10 and 15 give the user LUT (the
// identity without one); nodes 12, 13 and 14 give the identity shifted by the node id.
class Quor2TestCore : public camera_image_core::Quor2LookCore {
public:
    static constexpr unsigned kProcessingParameterIds[] = {1001, 1002};

    Quor2TestCore();
    ~Quor2TestCore() override;

    const camera_image_core::ColorSpaceInfo* getColorSpace(int index) const override;
    camera_image_core::Quor2LookFile& getLookFile() override { return *m_lookFile; }
    void applyLookFileTargetColorSpace(camera_image_core::Quor2LookFile& file) override;
    int resetLook() override;
    const std::vector<std::shared_ptr<camera_image_core::PipelineParameter>>& getParameters() override;
    int getParam(unsigned id, double& value) override;
    int setParam(unsigned id, double value) override;
    int setParamClamped(unsigned id, double value) override;
    int resetParam(unsigned id) override;
    int get3dLut(unsigned nodeId, int mesh, uint16_t* out, camera_image_core::LutOrder order, int scale) const override;
    int setUser3dLut(unsigned nodeId, int mesh, const uint16_t* table, camera_image_core::LutOrder order,
                     int scale) override;
    int resetUser3dLut(unsigned nodeId) override;
    bool hasUser3dLut() const override { return m_hasUserLut; }
    void getUser3dLutInfo(int& scale, int& mesh, camera_image_core::LutOrder& order) const override;
    int setUserLutDesignDataKey(const uint8_t* key, uint16_t length) override;
    int setUserLutDesignData(const uint8_t* data, uint32_t size) override;

    // The target colour space as the real core keeps it, handed to the handlers.
    void setTargetColorSpace(const camera_image_core::ColorSpaceInfo* space);
    const camera_image_core::ColorSpaceInfo* getTargetColorSpace() const { return m_target; }
    double param(unsigned id);
    int resetLookCount() const { return m_resetLookCount; }

private:
    camera_image_core::PipelineParameter* find(unsigned id);
    void propagateTargetColorSpace();

    static std::vector<std::shared_ptr<camera_image_core::PipelineParameter>> makeParameters();
    camera_image_core::ColorSpaces m_colorSpaces;
    const camera_image_core::ColorSpaceInfo* m_target;
    std::vector<std::shared_ptr<camera_image_core::PipelineParameter>> m_parameters;
    std::shared_ptr<camera_image_core::Quor2LookFile> m_lookFile;
    std::unique_ptr<camera_image_core::Lut3D> m_userLut;
    bool m_hasUserLut = false;
    int m_resetLookCount = 0;

public:
    // The handlers, built after everything they ask the core for at construction.
    camera_image_core::Quor2LookParamHandler lookParamHandler{this};
    camera_image_core::Quor2VideoLutHandler videoLutHandler{this};
    camera_image_core::Quor2VideoCdlLutHandler videoCdlLutHandler{this};
    camera_image_core::Quor2CdlParamHandler cdlParamHandler{this};
    camera_image_core::Quor2LookFileInfoHandler lookFileInfoHandler{this};
    camera_image_core::Quor2LookParamV2Handler lookParamV2Handler{this};
    camera_image_core::Quor2QuorRawVideoLutHandler rawVideoLutHandler{this};
};

// A user LUT of mesh 33 (RGB triples, full scale 0xFFFF) that differs from the identity.
std::vector<uint16_t> makeUserLut(uint16_t seed);
// Installs a user LUT through the look file, which keeps its copy.
void installUserLut(Quor2TestCore& core, uint16_t seed);
// A saved look file.
std::vector<uint8_t> saveLook(Quor2TestCore& core, bool processing = false);
// A written atom of the handler's total size.
std::vector<uint8_t> writeAtom(camera_image_core::Quor2MetaDataHandler& handler);
// Sets every video and CDL parameter to a value of its own.
void setDistinctParameters(Quor2TestCore& core);

} // namespace TestSupport
