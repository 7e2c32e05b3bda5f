#pragma once

#include "lutFunc/cicLutOrder.h"

#include <cstdint>
#include <span>

namespace camera_image_core {

// The cell lookup behind a 3D table of mesh^3 points with three uint16 channels each, in either
// LutOrder layout; the third input runs fastest. Point (i, j, k) of a channel is element
// i*planeStride + j*rowStride + k*componentStride from that channel's start. The table is read in
// place: it must stay alive and unchanged while the interpolator exists.
//
// Corner c of the current cell lies one step along the first axis when bit 2 of c is set, along
// the second for bit 1 and along the third for bit 0; corner 0 is the cell origin.
//
// evaluate caches the current cell, so one interpolator is used by one thread at a time.
class Interpolator3d {
public:
    // The largest mesh whose element offsets fit an int32.
    static constexpr int kMaximumMesh = 894;

    // CicSignal 3 for a mesh outside [2, kMaximumMesh] or a table of fewer than 3*mesh^3 values:
    // the table is never read beyond its end.
    Interpolator3d(std::span<const uint16_t> table, int mesh, LutOrder order);
    virtual ~Interpolator3d() = default;
    Interpolator3d(const Interpolator3d&) = delete;
    Interpolator3d& operator=(const Interpolator3d&) = delete;

    // The three channels at (x, y, z) in table units, unclamped; inputs outside [0, 1] extend
    // the edge cells linearly.
    virtual void evaluate(double* out, double x, double y, double z) = 0;

    // The cell along one axis and the fraction within it: v*(mesh - 1) split into its integer
    // part and the rest, below 0 within cell 0 and from mesh - 1 on within cell mesh - 2 (an
    // input of 1.0 is the last cell at fraction 1). NaN stays in cell 0 with a NaN fraction.
    void locate(double v, int* cell, double* fraction) const;
    // Makes (i, j, k) the current cell; the corner offsets are recomputed only when it changes.
    void setCell(int i, int j, int k);

    int getMesh() const { return m_mesh; }

protected:
    // Where a point lies within its cell along the three axes.
    struct CellFractions {
        double x;
        double y;
        double z;
    };

    // Locates (x, y, z), makes its cell the current one and returns the fractions within it.
    CellFractions enterCell(double x, double y, double z);

    int32_t m_mesh;
    int32_t m_componentStride;
    int32_t m_rowStride;
    int32_t m_planeStride;
    int32_t m_channelOffset;
    const uint16_t* m_channel[3];
    int32_t m_corner[8] = {};

private:
    int32_t m_cellI = -1;
    int32_t m_cellJ = -1;
    int32_t m_cellK = -1;
};

} // namespace camera_image_core
