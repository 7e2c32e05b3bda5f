#pragma once

#include <cstdint>

namespace camera_image_core {

// 3x3 matrices are 9 doubles in row-major order (m0 m1 m2 / m3 m4 m5 / m6 m7 m8), vectors 3
// doubles. Unless stated, an output may be one of the inputs.

inline constexpr double kIdentityMatrix3x3[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

// out := a * b.
void multiplyMatrix3x3(const double* a, const double* b, double* out);
// (r', g', b') := m * (r, g, b).
void multiplyMatrix3x3Vector(const double* m, double* rOut, double* gOut, double* bOut, double r, double g, double b);
// Integer m * (a, b, c), accumulated in 64 bits.
void multiplyMatrix3x3Int(const int32_t* m, int32_t a, int32_t b, int32_t c, int32_t* out1, int32_t* out2,
                          int32_t* out3);
void copyMatrix3x3(const double* src, double* dst);
// The diagonal matrix of v.
void diagonalMatrix3x3(const double* v, double* out);
// The inverse by the adjugate. A determinant of exactly 0 sets ok false and leaves dst as it
// was. src and dst must be distinct.
void invertMatrix3x3(const double* src, double* dst, bool* ok);
// out := m divided by its largest row sum, or a plain copy when that sum is exactly 1 or no row
// sum is positive.
void normalizeMatrixRows(const double* m, double* out);
// dst[i] := src[i] * factor rounded to the nearest integer, halves away from zero.
void roundMatrix3x3ToInt(const double* src, int32_t* dst, int factor);
// Copies a 16-bit cube of mesh^3 RGB triples.
void copyLut3dTable(const uint16_t* src, uint16_t* dst, int mesh);
// Saturation s applied after m, with w the luma weights: out := s * m + (1 - s) * (every row
// the row vector w^T m). s = 1 gives m; s = 0 makes every row the luma row.
void saturationMatrix(const double* m, const double* w, double* out, double s);

} // namespace camera_image_core
