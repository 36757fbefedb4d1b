// The master bus: equaliser, loudness normalisation, true-peak limiter, and
// the meters they rely on.
#pragma once

#include "render.h"

namespace qor::soundtrack {

// Integrated loudness (ITU-R BS.1770-4: K-weighting, 400 ms blocks with 75 %
// overlap, absolute gate -70 LUFS, relative gate -10 LU), in LUFS.
double integrated_loudness(const StereoBuffer& b);

// Largest sample or inter-sample magnitude, found by 4x oversampling (linear).
double true_peak(const StereoBuffer& b);

// Lowers the gain wherever the 4x oversampled peak would exceed `ceiling`
// (linear). Each gain reduction starts `lookahead` seconds before its peak
// and recovers with the time constant `release`.
void limit(StereoBuffer& b, double ceiling, double lookahead = 0.003, double release = 0.12);

struct MasterReport {
    double gain_db;      // applied before the limiter
    double loudness;     // LUFS after limiting
    double true_peak_db; // dBTP after limiting
};

// Master EQ, then the gain that brings the limited result to target_lufs,
// the limiter at ceiling_dbtp, and a fade over the last `fade` seconds.
MasterReport master_bus(StereoBuffer& b, double target_lufs, double ceiling_dbtp,
                        double fade = 1.5);

} // namespace qor::soundtrack
