#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// A tone curve decoded for display and normalised so that the input range [inLo, inHi] maps to
// the output range [outLo, outHi]: clamp01(gain * display(tone(x)) + offset). Neither the tone
// curve nor the display decode is owned; gain and offset follow the setters, not a re-shaping of
// the tone curve itself (call setToneCurve after one).
class ZentaNormToneMapCurve : public LutFunc {
public:
    // The display decode is the shared power curve standing in for gamma 2.4.
    explicit ZentaNormToneMapCurve(const LutFunc* tone);

    double evaluate(double x) const override;
    void prepare() override;

    void setToneCurve(const LutFunc* tone);
    void setInputRange(double lo, double hi);
    void setOutputRange(double lo, double hi);

    double getGain() const { return m_gain; }
    double getOffset() const { return m_offset; }

private:
    double displayedTone(double x) const;
    void update();

    const LutFunc* m_tone;
    const LutFunc* m_display;
    double m_inLo = 0.0;
    double m_inHi = 1.0;
    double m_outLo = 0.0;
    double m_outHi = 1.0;
    double m_offset = 0.0;
    double m_gain = 1.0;
};

} // namespace camera_image_core
