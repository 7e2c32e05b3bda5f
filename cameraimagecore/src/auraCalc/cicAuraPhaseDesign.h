#pragma once

#include "auraCalc/cicAuraFilterT.h"

#include <cstdint>
#include <vector>

namespace camera_image_core::aura_calc {

// Uniform phases of a bank for the GPU scaler: phase k = k / P - 0.5 for double output; for
// integer output the phases k / P below 0.5 and k / P - 1 from there on. steps = {n / m} (reduced
// output over reduced input). A budget P of 0 lays out no phases.
void layoutUniformPhases(uint32_t maxPhaseNumber, bool integerOutput, uint32_t reducedInput, uint32_t reducedOutput,
                         FilterT<double>& bank);

// The hardware phase layout of one period of m input and n output positions (the ratio
// approximated to the phase budget; in and out the exact scale factors): the phase and input step
// of every output position, and the control codes replicated for parallelCores hardware cores.
// CicSignal 3 when the approximated ratio is zero or scales the output beyond the input.
void layoutHardwarePhases(uint32_t reducedInput, uint32_t reducedOutput, uint32_t inputScaleFactor,
                          uint32_t outputScaleFactor, int32_t parallelCores, FilterT<double>& bank);

// The filter of taps coefficients for one phase: the prototype kernel convolved with a shifted
// sinc, weighted by a Hamming window blended in by windowBlend, normalised to unit gain.
std::vector<double> designPhaseFilter(double phase, uint32_t taps, double windowBlend,
                                      const std::vector<double>& kernel);

} // namespace camera_image_core::aura_calc
