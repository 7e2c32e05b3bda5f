#pragma once

#include "colorSpace/cicColorSpaces.h"
#include "error/cicErrorCode.h"
#include "lookAndTexture/cicQuor3LookCore.h"
#include "lookAndTexture/cicQuorLookFile4.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace TestSupport {

// A third-generation core reduced to what the look file reader and writer use: a parameter
// registry (look parameters 10006 and 10010, the video-adjustment parameter 3050, the processing
// parameter 2001 and the internal parameter 1), the multicam switch with its colour correction and
// three LUT slots that keep exactly the samples handed to them.
class Quor3LookTestCore : public camera_image_core::Quor3LookCore {
public:
    struct Lut {
        bool installed = false;
        int mesh = 0;
        int scale = 0;
        int colorSpace = 100;
        std::vector<uint16_t> samples;
    };

    Quor3LookTestCore();

    const camera_image_core::ColorSpaces& getColorSpaces() const override { return m_colorSpaces; }
    const std::vector<std::shared_ptr<camera_image_core::PipelineParameter>>& getParameters() override;
    int setParamClamped(unsigned id, double value) override;
    int getMulticamMode() const override { return m_multicam; }
    camera_image_core::multicam_mode::MccController& getMccController() override { return m_mcc; }
    bool hasLog2LogLut() const override { return m_luts[0].installed; }
    bool hasCustomDrts() const override { return m_luts[1].installed && m_luts[2].installed; }
    int get3dLutParam(unsigned lutId, int& scale, int& mesh, camera_image_core::LutOrder& order,
                      int& colorSpace) const override;
    int get3dLut(unsigned lutId, int mesh, uint16_t* out, camera_image_core::LutOrder order, int scale) const override;
    int setLog2LogLut(int mesh, const uint16_t* samples, camera_image_core::LutOrder order, int scale) override;
    int setCustomDrts(int sdrMesh, camera_image_core::LutOrder sdrOrder, int sdrScale, int sdrColorSpace,
                      const uint16_t* sdrSamples, int hdrMesh, camera_image_core::LutOrder hdrOrder, int hdrScale,
                      int hdrColorSpace, const uint16_t* hdrSamples) override;

    double param(unsigned id) const;
    void setMulticam(int on) { m_multicam = on; }
    // Installs a LUT of the given mesh whose samples count up from seed.
    void installLut(int slot, int mesh, int scale, int colorSpace, uint16_t seed);
    const Lut& lut(int slot) const { return m_luts.at(static_cast<size_t>(slot)); }

private:
    camera_image_core::ColorSpaces m_colorSpaces;
    std::vector<std::shared_ptr<camera_image_core::PipelineParameter>> m_parameters;
    camera_image_core::multicam_mode::MccController m_mcc;
    int m_multicam = 0;
    std::array<Lut, camera_image_core::kLookLutSlotCount> m_luts{};
};

// Saves the core's look with lookFile and returns exactly the file's bytes.
std::vector<uint8_t> saveLook4(Quor3LookTestCore& core, camera_image_core::QuorLookFile4& lookFile, bool allGroups);

} // namespace TestSupport
