/*
 * Declares an image core that is both a CameraImageCore and a Quor2LookCore. The Quor2LookCore
 * parameter and 3D-LUT calls are answered by the CameraImageCore implementations through qualified
 * calls. The user-LUT, grey-curve and LUT-design-data getters read straight through m_colorLuts
 * and m_lookFile, which are held by shared_ptr. The target colour space is a plain pointer that
 * stays null until one is set.
 */
#pragma once

#include "colorSpace/cicColorSpaces.h"
#include "colorSpace/cicTeluView.h"
#include "colorSpace/cicZentaLegacyView.h"
#include "lookAndTexture/cicQuor2LookCore.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2LookFileInfoHandler.h"
#include "lookAndTexture/cicQuor2LutHandler.h"
#include "lookAndTexture/cicQuor2ParamHandlers.h"
#include "lookAndTexture/cicQuor2QuorRawVideoLutHandler.h"
#include "lookAndTexture/cicQuorRawMeta.h"
#include "quor/cicCameraImageCore.h"
#include "quor2/cicQuor2ColorLuts.h"

#include <memory>

namespace camera_image_core {

// The abstract first-generation image core: the colour-LUT chain, the display colour spaces and
// the target colour space, the look file and the seven metadata-atom handlers, and the 3D-LUT
// export, conversion and import operations. Public operations return an ErrorCode.
class Quor2ImageCore : public CameraImageCore, public Quor2LookCore {
public:
    Quor2ImageCore(int cameraType, int pipelineType, const Telu3Params& params);
    ~Quor2ImageCore() override;

    // Overrides of the base.
    LutFunc3D* get3dLutFunc(unsigned nodeId) const override;
    void do_getRgbGainOffset(unsigned nodeId, double* gainOffset) override;
    void handleConfigurationChanged(unsigned configuration) override;

    // 3D LUTs of registry nodes (category 48).
    int get3dLut(unsigned nodeId, int mesh, uint16_t* out, LutOrder order, int scale, bool halfGrid) const;
    // Double overload with no scale or half-grid option, unlike the 16-bit overload above.
    int get3dLut(unsigned nodeId, int mesh, double* out, LutOrder order) const;
    // The user 3D LUT of node 10; the table is copied.
    int setUser3dLut(unsigned nodeId, int mesh, const uint16_t* table, LutOrder order, int scale) override;
    int resetUser3dLut(unsigned nodeId) override;
    // Dereferences m_colorLuts without a check, like colorLuts() and getGreyCurve().
    bool hasUser3dLut() const override { return m_colorLuts->hasUser3dLut(); }
    // Reports through the three references rather than a return value.
    void getUser3dLutInfo(int& scale, int& mesh, LutOrder& order) const override;
    // Every second grid point of a 33-point cube.
    int getSmall3dLut(int mesh, const uint16_t* lut33, LutOrder order, uint16_t* lut17) const;
    // count samples of the luma along the grey diagonal of a 16-bit cube.
    int getGrayScaleTransform(int mesh, const uint16_t* lut, LutOrder order, int inputMax, int count, uint16_t* out,
                              int outputMax) const;
    int convertVideo2Telu(double videoValue, int count, const uint16_t* table, int tableMax, double& teluValue);
    int convert3dLut2Rec709(int mesh, const uint16_t* lut, LutOrder order, int scale, uint16_t* out) const;
    int getVideoParameters(QuorRawMeta::VideoParameters* block);
    int setVideoParameters(const QuorRawMeta::VideoParameters* block);

    void setTargetColorSpace(const ColorSpaceInfo* space);
    void propagateTargetColorSpace();
    // Returns null until a target colour space has been set, because the field starts as nullptr.
    const ColorSpaceInfo* getTargetColorSpace() const { return m_targetColorSpace; }
    bool isTargetSdr() const;
    const Telu3Params& getTelu3Params() const { return m_telu3Params; }
    // Each call goes through updateGreyCurve on the shared colour-LUT chain rather than a stored
    // pointer.
    LutFunc* getGreyCurve() { return m_colorLuts->updateGreyCurve(); }
    void refreshGainOffset();

    // Metadata atoms and look.
    int setMetaData(const char* key, const void* data, unsigned size);
    int getMetaDataSize(const char* key, unsigned& size);
    int getMetaData(const char* key, void* out);
    int resetMetaData(const char* key);
    int resetAllMetaData();
    int readTargetColorSpace(const void* atom, int& index);
    int loadLook(const unsigned char* data, const unsigned long& size);
    // size is a non-const reference, so the call can write a length back through it.
    int saveLook(unsigned char* out, unsigned long& size, bool processing);
    int getLutDesignDataSize(unsigned& size);
    int getRawLutDesignData(void* out);
    int setLutDesignData(const void* data, unsigned size);
    // Both design-data getters dereference m_lookFile without a check; the pointer and length come
    // from the same look file.
    const uint8_t* getLutDesignData() const { return m_lookFile->getLutDesignData(); }
    uint32_t getLutDesignDataLength() const { return m_lookFile->getLutDesignDataSize(); }

    // Quor2LookCore.
    const ColorSpaceInfo* getColorSpace(int index) const override;
    Quor2LookFile& getLookFile() override { return *m_lookFile; }
    void applyLookFileTargetColorSpace(Quor2LookFile& file) override;
    int resetLook() override;
    // Gives the Quor2LookCore interface the parameter list kept by CameraImageCore.
    const std::vector<std::shared_ptr<PipelineParameter>>& getParameters() override
    {
        return CameraImageCore::getParameters();
    }
    int getParam(unsigned id, double& value) override { return CameraImageCore::getParam(id, value); }
    int setParam(unsigned id, double value) override { return CameraImageCore::setParam(id, value); }
    // The id is cast to int for the CameraImageCore call; setParam and getParam pass it unchanged.
    int setParamClamped(unsigned id, double value) override
    {
        return CameraImageCore::setParamClamped(static_cast<int>(id), value);
    }
    int resetParam(unsigned id) override { return CameraImageCore::resetParam(static_cast<int>(id)); }
    // The qualified call is needed because the get3dLut overloads declared in this class hide the
    // base name; without it the call would resolve to this class again.
    int get3dLut(unsigned nodeId, int mesh, uint16_t* out, LutOrder order, int scale) const override
    {
        return CameraImageCore::get3dLut(nodeId, mesh, out, order, scale);
    }
    int setUserLutDesignDataKey(const uint8_t* key, uint16_t length) override;
    int setUserLutDesignData(const uint8_t* data, uint32_t size) override;

protected:
    // Lets derived classes reach the colour-LUT chain by reference; it assumes m_colorLuts is set.
    Quor2ColorLuts& colorLuts() const { return *m_colorLuts; }

private:
    Quor2MetaDataHandler* findMetaDataHandler(const char* key) const;
    bool isTargetColorSpace0() const;
    void selectLutRendition(const char* key, Quor2MetaDataHandler* handler, bool forWrite, bool& noAtom);

    Telu3Params m_telu3Params;
    // Shared ownership, so other holders of the same chain keep it alive with this core.
    std::shared_ptr<Quor2ColorLuts> m_colorLuts;
    std::unique_ptr<ColorSpaces> m_colorSpaces;
    // Non-owning; the pointed-to ColorSpaceInfo must outlive its use here.
    const ColorSpaceInfo* m_targetColorSpace = nullptr;
    std::unique_ptr<ZentaLegacyView> m_legacyView;
    std::shared_ptr<TeluView> m_teluView;
    // Shared with anyone holding the reference returned by getLookFile.
    std::shared_ptr<Quor2LookFile> m_lookFile;
    std::unique_ptr<Quor2LookParamHandler> m_lookParamHandler;
    std::unique_ptr<Quor2VideoLutHandler> m_videoLutHandler;
    std::unique_ptr<Quor2VideoCdlLutHandler> m_videoCdlLutHandler;
    std::unique_ptr<Quor2CdlParamHandler> m_cdlParamHandler;
    std::unique_ptr<Quor2LookFileInfoHandler> m_lookFileInfoHandler;
    std::unique_ptr<Quor2LookParamV2Handler> m_lookParamV2Handler;
    std::unique_ptr<Quor2QuorRawVideoLutHandler> m_rawVideoLutHandler;

protected:
    // The sensor whose filters the scaler hands out; the value the scaler uses for this generation.
    uint32_t m_sensorId = 2;
};

} // namespace camera_image_core
