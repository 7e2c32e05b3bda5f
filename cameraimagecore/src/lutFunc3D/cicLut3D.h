#pragma once

#include "lutFunc3D/cicInterpolator3d.h"
#include "lutFunc3D/cicLutFunc3D.h"

#include <cstdint>
#include <memory>
#include <span>

namespace camera_image_core {

// An installed 16-bit RGB cube evaluated through a 3D interpolator, each channel divided by the
// table's scale; without a table the identity. The table stays the caller's: it is read in place
// and must outlive its installation. Evaluation caches the current cell, so a Lut3D is evaluated
// by one thread at a time.
class Lut3D : public LutFunc3D {
public:
    // interpolationMode 0 interpolates tetrahedrally, any other value tricubically.
    explicit Lut3D(int interpolationMode);
    Lut3D(int mesh, std::span<const uint16_t> table, LutOrder order, int scale, int interpolationMode);
    ~Lut3D() override;
    Lut3D(const Lut3D&) = delete;
    Lut3D& operator=(const Lut3D&) = delete;

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    // Installs a table of mesh^3 RGB entries (3*mesh^3 values of table). CicSignal 3 for a mesh
    // below 2 (or above Interpolator3d::kMaximumMesh) or a shorter table; the previous table then
    // stays installed.
    void setTable(int mesh, std::span<const uint16_t> table, LutOrder order, int scale);
    void getTableInfo(int& scale, int& mesh, LutOrder& order) const;

    void setUserData(void* userData) { m_userData = userData; }
    void* getUserData() const { return m_userData; }

private:
    int32_t m_scale = 1;
    int32_t m_mesh = 0;
    LutOrder m_order = LutOrderInterleaved;
    std::unique_ptr<Interpolator3d> m_interpolator;
    int32_t m_interpolationMode;
    void* m_userData = nullptr;
};

} // namespace camera_image_core
