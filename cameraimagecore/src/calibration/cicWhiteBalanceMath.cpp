/*
 * Converts between CCT plus tint and red/blue gains over a table in ascending CCT, working in
 * white-fraction coordinates. Forward, two neighbouring rows are blended by reciprocal
 * temperature, and the tint shifts the white point along the slope. Backward, it finds the pair of
 * rows whose constant-CCT lines bracket the white point of the gains. It then interpolates the CCT
 * between them and measures the tint as the distance from the interpolated table white point.
 */
#include "calibration/cicWhiteBalanceMath.h"

#include "math/cicWhiteFractions.h"

#include <cmath>

namespace camera_image_core {

namespace {

constexpr double kTintStep = 0.005;

// Signed distance of (r, b) from the line of constant CCT through the row's white point.
double distanceFromRowLine(const WhiteBalanceRecord& row, double r, double b)
{
    double rowR = 0.0;
    double rowB = 0.0;
    gainsToWhiteFractions(&rowR, &rowB, row.rGain, row.bGain);
    // Perpendicular distance to the line b - rowB = slope (r - rowR); its sign tells which side of
    // the line the point is on.
    return ((b - rowB) - row.slope * (r - rowR)) / std::sqrt(row.slope * row.slope + 1.0);
}

void snap(double& cct, double& tint)
{
    // For example, 3428.6 K snaps to 3430 K and a tint of 1.26 to 1.3.
    cct = 10.0 * std::round(cct / 10.0);
    tint = 0.1 * std::round(tint / 0.1);
}

} // namespace

void interpolateWhiteBalanceGains(double& rGain, double& bGain, double& slope, const WhiteBalanceTable& table,
                                  double cct)
{
    if (table.empty()) {
        return;
    }
    const WhiteBalanceRecord* bounding = nullptr;
    if (cct <= static_cast<double>(table.front().cct)) {
        bounding = &table.front();
    } else if (cct >= static_cast<double>(table.back().cct)) {
        bounding = &table.back();
    }
    if (bounding) {
        rGain = bounding->rGain;
        bGain = bounding->bGain;
        slope = bounding->slope;
        return;
    }
    // A NaN cct fails every comparison here and above, which leaves the outputs untouched.
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        const WhiteBalanceRecord& lower = table[i];
        const WhiteBalanceRecord& upper = table[i + 1];
        const double lowerCct = static_cast<double>(lower.cct);
        const double upperCct = static_cast<double>(upper.cct);
        if (lowerCct <= cct && cct < upperCct) {
            // Weight in 1/CCT: lower 3000 K, upper 6000 K and cct 4000 K give t = (1/4000 -
            // 1/3000) / (1/6000 - 1/3000) = 0.5.
            const double t = (1.0 / cct - 1.0 / lowerCct) / (1.0 / upperCct - 1.0 / lowerCct);
            rGain = lower.rGain * (1.0 - t) + upper.rGain * t;
            bGain = lower.bGain * (1.0 - t) + upper.bGain * t;
            slope = lower.slope * (1.0 - t) + upper.slope * t;
            return;
        }
    }
}

void applyTintToGains(double& rGain, double& bGain, double tint, double slope)
{
    double r = 0.0;
    double b = 0.0;
    gainsToWhiteFractions(&r, &b, rGain, bGain);
    const double k = kTintStep * tint / std::sqrt(slope * slope + 1.0);
    const double red = r + k;
    const double blue = b + slope * k;
    const double green = 1.0 - red - blue;
    rGain = green / red;
    bGain = green / blue;
}

void gainsToCctAndTint(double& cct, double& tint, const WhiteBalanceTable& table, bool snapToSteps, double rGain,
                       double bGain)
{
    if (table.empty()) {
        return;
    }
    double r0 = 0.0;
    double b0 = 0.0;
    gainsToWhiteFractions(&r0, &b0, rGain, bGain);
    bool found = false;
    double lastDj = 0.0;
    for (size_t i = 0; i + 1 < table.size() && !found; ++i) {
        const WhiteBalanceRecord& lower = table[i];
        const WhiteBalanceRecord& upper = table[i + 1];
        const double di = distanceFromRowLine(lower, r0, b0);
        const double dj = distanceFromRowLine(upper, r0, b0);
        lastDj = dj;
        // A sign change means the point lies between the two rows' lines. It is tested before the
        // zero cases, so a zero distance paired with a negative one also goes this way.
        if ((di < 0.0) != (dj < 0.0)) {
            // Example: di 0.002 and dj -0.006 give w 0.25. With rows at 3000 K and 6000 K, 1/x =
            // 1/3000 - 0.25 (1/3000 - 1/6000), so x is about 3429 K.
            const double w = di / (di - dj);
            const double k = 1.0 / static_cast<double>(lower.cct);
            const double interval = 1.0 / static_cast<double>(upper.cct) - k;
            const double x = 1.0 / (k + w * interval);
            const double position = (1.0 / x - k) / interval;
            const double tableR = lower.rGain + (upper.rGain - lower.rGain) * position;
            const double tableB = lower.bGain + (upper.bGain - lower.bGain) * position;
            double r1 = 0.0;
            double b1 = 0.0;
            gainsToWhiteFractions(&r1, &b1, tableR, tableB);
            cct = x;
            tint = std::sqrt((r0 - r1) * (r0 - r1) + (b0 - b1) * (b0 - b1)) / kTintStep;
            // The tint is negative when the point's red fraction is below that of the table white
            // point.
            if (r0 < r1) {
                tint = -tint;
            }
            found = true;
        } else if (di == 0.0) {
            cct = static_cast<double>(lower.cct);
            tint = 0.0;
            found = true;
        } else if (dj == 0.0) {
            cct = static_cast<double>(upper.cct);
            tint = 0.0;
            found = true;
        }
    }
    if (!found) {
        // Beyond every row's line, or a table of one row.
        tint = 0.0;
        // A positive last distance means the point is past the last row's line, giving the last
        // CCT; otherwise the first CCT is used, as for a table of one row.
        cct = static_cast<double>(table.size() > 1 && lastDj > 0.0 ? table.back().cct : table.front().cct);
    }
    if (snapToSteps) {
        snap(cct, tint);
    }
}

} // namespace camera_image_core
