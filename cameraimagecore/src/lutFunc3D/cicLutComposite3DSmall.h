#pragma once

#include "lutFunc3D/cicLutFunc3D.h"

#include <cstdint>

namespace camera_image_core {

// A chain of at most kMaximumStages RGB-to-RGB functions, evaluated in insertion order, each
// stage's output feeding the next stage. With no stages it is the identity. The stages are not
// owned.
class LutComposite3DSmall : public LutFunc3D {
public:
    static constexpr int kMaximumStages = 10;

    LutComposite3DSmall() = default;

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    // CicSignal 5 when the chain is full; the chain is kept as it was.
    void add(const LutFunc3D* stage);
    void clear();
    int getCount() const { return m_count; }
    // The stage at index in insertion order; null outside [0, getCount()).
    const LutFunc3D* getStage(int index) const { return index >= 0 && index < m_count ? m_stages[index] : nullptr; }

private:
    int32_t m_count = 0;
    const LutFunc3D* m_stages[kMaximumStages] = {};
};

} // namespace camera_image_core
