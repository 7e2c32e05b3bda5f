// The tiling shared by the demosaicing kernels: each block of 64 x 2 threads streams a strip of
// rowsPerBlock output rows by 122 output columns through three six-row planes in shared memory,
// two input rows per step, and runs the kernel's own stages on the rows that have become
// complete. Device templates only: every kernel source includes this header.
#pragma once

#include "gpu_portable.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::Debayer::Demosaic {

// The planes, indexed by colour.
inline constexpr int32_t kRed = 0;
inline constexpr int32_t kGreen = 1;
inline constexpr int32_t kBlue = 2;

inline constexpr int32_t kTileColumns = 122;
// The 64 x 2 threads each own two adjacent columns of a 128-column window: the tile with 3
// columns of halo on each side. The first and last thread also load the two columns beyond it.
inline constexpr int32_t kThreadColumns = 64;
inline constexpr int32_t kWindowColumns = 2 * kThreadColumns;
inline constexpr int32_t kHaloColumns = 3;
inline constexpr int32_t kLoadedColumns = kWindowColumns + 4;
inline constexpr int32_t kRingRows = 6;

// The sites of a Bayer pattern, from (row, column) inside a quad whose top-left sample lies on an
// odd row and column: of the green site in its first row, of the green site in its second row,
// of the red site and of the blue site.
template <int kGreen1Row, int kGreen1Column, int kGreen2Row, int kGreen2Column, int kRedRow, int kRedColumn,
          int kBlueRow, int kBlueColumn>
struct BayerSites {
    // The colour of input position (row, column).
    static __device__ __forceinline__ int32_t colourAt(int32_t row, int32_t column)
    {
        const int32_t quadRow = (row + 1) & 1;
        const int32_t quadColumn = (column + 1) & 1;
        if (quadRow == kRedRow && quadColumn == kRedColumn) {
            return kRed;
        }
        if (quadRow == kBlueRow && quadColumn == kBlueColumn) {
            return kBlue;
        }
        return kGreen;
    }
};

// Shared memory of a block: the three planes over the ring of six rows (raw samples at the sites
// of their colour, interpolated values elsewhere) and the two newest input rows as they were read.
struct TileMemory {
    uint16_t planes[3][kRingRows][kLoadedColumns];
    uint16_t staging[2][kLoadedColumns];
};

// What the stages see of the tile, in input positions. Rows from the step's first staged row on
// read the staged raw samples, whatever the plane; older rows read the ring.
struct TileView {
    TileMemory* memory;
    // The input row held by ring slot 0 first; the ring rotates by two rows per step.
    int32_t firstRingRow;
    // The first of the two staged rows.
    int32_t stagedRow;
    // The input column of loaded column 0.
    int32_t firstColumn;

    __device__ __forceinline__ int32_t at(int32_t plane, int32_t row, int32_t column) const
    {
        const int32_t loaded = column - firstColumn;
        if (row >= stagedRow) {
            return memory->staging[row - stagedRow][loaded];
        }
        return memory->planes[plane][(row - firstRingRow) % kRingRows][loaded];
    }

    __device__ __forceinline__ void set(int32_t plane, int32_t row, int32_t column, int32_t value) const
    {
        memory->planes[plane][(row - firstRingRow) % kRingRows][column - firstColumn] = static_cast<uint16_t>(value);
    }
};

// A horizontal and a vertical measure at a red or blue site: the green gradient sums, or the
// green estimates.
struct Directions {
    int32_t horizontal;
    int32_t vertical;
};

// The green gradient sums around a red or blue site, the centre pair counted twice.
__device__ __forceinline__ Directions greenGradients(const TileView& view, int32_t r, int32_t c)
{
    const auto G = [&](int32_t i, int32_t j) { return view.at(kGreen, r + i, c + j); };
    return {
        abs(G(-2, -1) - G(-2, 1)) + abs(G(-1, -2) - G(-1, 0)) + abs(G(-1, 0) - G(-1, 2)) + 2 * abs(G(0, -1) - G(0, 1)) +
            abs(G(1, -2) - G(1, 0)) + abs(G(1, 0) - G(1, 2)) + abs(G(2, -1) - G(2, 1)),
        abs(G(-1, -2) - G(1, -2)) + abs(G(-2, -1) - G(0, -1)) + abs(G(0, -1) - G(2, -1)) + 2 * abs(G(-1, 0) - G(1, 0)) +
            abs(G(-2, 1) - G(0, 1)) + abs(G(0, 1) - G(2, 1)) + abs(G(-1, 2) - G(1, 2))};
}

// The sum of the four diagonal neighbours of site (r, c) in plane.
__device__ __forceinline__ int32_t diagonalSum(const TileView& view, int32_t plane, int32_t r, int32_t c)
{
    return view.at(plane, r - 1, c - 1) + view.at(plane, r - 1, c + 1) + view.at(plane, r + 1, c - 1) +
           view.at(plane, r + 1, c + 1);
}

// The green curvature across the four diagonals of site (r, c).
__device__ __forceinline__ int32_t diagonalCurvature(const TileView& view, int32_t r, int32_t c)
{
    return 4 * view.at(kGreen, r, c) - view.at(kGreen, r - 1, c - 1) - view.at(kGreen, r - 1, c + 1) -
           view.at(kGreen, r + 1, c - 1) - view.at(kGreen, r + 1, c + 1);
}

// At a green site (r, c), calls f(z, r1, c1, r2, c2) for red and then blue, with (r1, c1) and
// (r2, c2) the samples of z nearest to the site: left and right of it for the colour of the
// site's row, above and below for the other. At other sites nothing.
template <typename Sites, typename F>
__device__ __forceinline__ void forColoursAtGreenSite(int32_t r, int32_t c, F&& f)
{
    if (Sites::colourAt(r, c) != kGreen) {
        return;
    }
    const int32_t rowColour = Sites::colourAt(r, c - 1);
    for (int32_t z = kRed; z <= kBlue; z += kBlue - kRed) {
        if (z == rowColour) {
            f(z, r, c - 1, r, c + 1);
        } else {
            f(z, r - 1, c, r + 1, c);
        }
    }
}

// The store rule of interpolated plane values: trunc(v + 0.5), limited to 0 .. maxValue.
__device__ __forceinline__ int32_t storeTruncated(float v, int32_t maxValue)
{
    return min(max(__float2int_rz(v), 0), maxValue);
}
__device__ __forceinline__ int32_t storeRounded(float v, int32_t maxValue)
{
    return storeTruncated(v + 0.5f, maxValue);
}

// v limited to 0 .. maxValue.
__device__ __forceinline__ float limitTo(float v, int32_t maxValue)
{
    return fminf(fmaxf(v, 0.0f), static_cast<float>(maxValue));
}

// The output rounding: limited to 0 .. maxValue, then rounded half away from zero.
__device__ __forceinline__ float roundOutput(float v, int32_t maxValue)
{
    return roundf(limitTo(v, maxValue));
}

// The picture and strip a block works on. Pitches are bytes per row; width and height are the
// output size, storedWidth and storedHeight the input's.
struct TileArguments {
    const uint16_t* input;
    uint64_t inputPitch;
    float* output;
    uint64_t outputPitch;
    int32_t overscanX;
    int32_t overscanY;
    int32_t width;
    int32_t height;
    int32_t rowsPerBlock;
    int32_t storedWidth;
    int32_t storedHeight;
};

namespace detail {

// Calls load(loaded column, input column) for the columns this thread loads: its own two, and
// the two beyond the window for the first and last thread. Input columns are kept inside the
// stored picture: the columns past its edge feed no output that is written.
template <typename Load>
__device__ __forceinline__ void forLoadedColumns(const TileArguments& arguments, int32_t firstColumn, Load&& load)
{
    const auto x = static_cast<int32_t>(threadIdx.x);
    const auto visit = [&](int32_t loaded) {
        load(loaded, min(max(firstColumn + loaded, 0), arguments.storedWidth - 1));
    };
    visit(2 * x + 2);
    visit(2 * x + 3);
    if (x == 0) {
        visit(0);
        visit(1);
    } else if (x == kThreadColumns - 1) {
        visit(kLoadedColumns - 2);
        visit(kLoadedColumns - 1);
    }
}

__device__ __forceinline__ const uint16_t* inputRow(const TileArguments& arguments, int32_t row)
{
    const int32_t inside = min(max(row, 0), arguments.storedHeight - 1);
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(arguments.input) +
                                             static_cast<uint64_t>(inside) * arguments.inputPitch);
}

// Puts the raw samples of input row `row` into the ring, each into the plane of its colour.
template <typename Sites>
__device__ __forceinline__ void loadRingRow(const TileArguments& arguments, const TileView& view, int32_t row)
{
    const uint16_t* samples = inputRow(arguments, row);
    forLoadedColumns(arguments, view.firstColumn, [&](int32_t loaded, int32_t column) {
        const int32_t position = view.firstColumn + loaded;
        view.set(Sites::colourAt(row, position), row, position, samples[column]);
    });
}

// Runs a stage on row `row` at the thread's two window columns.
template <typename Stage>
__device__ __forceinline__ void runStage(const TileView& view, int32_t row, Stage&& stage)
{
    const int32_t column = view.firstColumn + 2 + 2 * static_cast<int32_t>(threadIdx.x);
    stage(row, column);
    stage(row, column + 1);
}

} // namespace detail

// Demosaics the block's tile with `stages`, a per-thread object of the kernel with
//   void first(const TileView&, int32_t row, int32_t column)
//   void second(const TileView&, int32_t row, int32_t column)
//   void third(const TileView&, int32_t row, int32_t column)
//   float3 pixel(const TileView&, int32_t row, int32_t column)
// at input positions. Each of the three stages is called at every position of its rows in the
// window and computes what it interpolates at the sites it serves, storing it with view.set; a
// stage may read the raw samples within 2 rows and columns and what the earlier stages stored
// within 1 row and column (the first stage is two rows behind the newest input row, each later
// stage one row further). pixel gives the output pixel, with values read within 1 row and column;
// it is called for the two output rows of a step in column order, so it may carry values in the
// stages object from one step to the next. Values near the window's edges may be computed from
// incomplete neighbours; they never reach a written pixel. `memory` is the block's, declared by
// the kernel with QIS_SHARED.
template <typename Sites, typename Stages>
__device__ void demosaicTile(const TileArguments& arguments, TileMemory& memory, Stages& stages)
{
    const auto threadRow = static_cast<int32_t>(threadIdx.y);
    const int32_t firstOutputColumn = kTileColumns * static_cast<int32_t>(blockIdx.x);
    const int32_t firstOutputRow = arguments.rowsPerBlock * static_cast<int32_t>(blockIdx.y);
    const int32_t endOutputRow = min(firstOutputRow + arguments.rowsPerBlock, arguments.height);
    // The input row of the first output row.
    const int32_t firstRow = firstOutputRow + arguments.overscanY;

    TileView view;
    view.memory = &memory;
    view.firstRingRow = firstRow - 5;
    view.stagedRow = firstRow + 1;
    view.firstColumn = arguments.overscanX + firstOutputColumn - kHaloColumns - 2;

    // The 8 input rows from 5 rows above the first output row: six into the ring, two staged.
    for (int32_t i = 0; i < kRingRows; i += 2) {
        detail::loadRingRow<Sites>(arguments, view, view.firstRingRow + i + threadRow);
    }
    const uint16_t* staged = detail::inputRow(arguments, view.stagedRow + threadRow);
    detail::forLoadedColumns(arguments, view.firstColumn, [&](int32_t loaded, int32_t column) {
        memory.staging[threadRow][loaded] = staged[column];
    });
    __syncthreads();
    detail::runStage(view, firstRow - 3 + threadRow,
                     [&](int32_t row, int32_t column) { stages.first(view, row, column); });
    __syncthreads();

    // Step with staged rows n, n + 1: first stage on n - 2, n - 1, second on n - 3, n - 2, third
    // on n - 4, n - 3, output rows n - 5, n - 4 from the third step on.
    const int32_t outputPairs = (endOutputRow - firstOutputRow + 1) / 2;
    const int32_t steps = outputPairs + 2;
    for (int32_t step = 0; step < steps; ++step) {
        const int32_t n = view.stagedRow;
        detail::runStage(view, n - 2 + threadRow,
                         [&](int32_t row, int32_t column) { stages.first(view, row, column); });
        __syncthreads();
        detail::runStage(view, n - 3 + threadRow,
                         [&](int32_t row, int32_t column) { stages.second(view, row, column); });
        __syncthreads();
        detail::runStage(view, n - 4 + threadRow,
                         [&](int32_t row, int32_t column) { stages.third(view, row, column); });
        __syncthreads();
        if (step >= 2) {
            // The two thread rows cover the two halves of the window, each thread one column of
            // both output rows.
            const int32_t windowColumn = kThreadColumns * threadRow + static_cast<int32_t>(threadIdx.x);
            const int32_t x = firstOutputColumn + windowColumn - kHaloColumns;
            if (windowColumn >= kHaloColumns && windowColumn < kHaloColumns + kTileColumns && x < arguments.width) {
                for (int32_t i = 0; i < 2; ++i) {
                    const int32_t row = n - 5 + i;
                    const float3 pixel = stages.pixel(view, row, view.firstColumn + 2 + windowColumn);
                    const int32_t y = row - arguments.overscanY;
                    if (y < endOutputRow) {
                        auto* pixels = reinterpret_cast<float3*>(reinterpret_cast<unsigned char*>(arguments.output) +
                                                                 static_cast<uint64_t>(y) * arguments.outputPitch);
                        pixels[x] = pixel;
                    }
                }
            }
        }
        if (step + 1 == steps) {
            break;
        }
        __syncthreads();
        // Rotate: the staged rows replace the two oldest rows of the ring, and the next two
        // input rows are staged. Each thread moves and loads the same columns.
        const int32_t stagedRow = n + threadRow;
        const uint16_t* next = detail::inputRow(arguments, stagedRow + 2);
        detail::forLoadedColumns(arguments, view.firstColumn, [&](int32_t loaded, int32_t column) {
            const int32_t position = view.firstColumn + loaded;
            view.set(Sites::colourAt(stagedRow, position), stagedRow, position, memory.staging[threadRow][loaded]);
            memory.staging[threadRow][loaded] = next[column];
        });
        view.stagedRow = n + 2;
        __syncthreads();
    }
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer::Demosaic
