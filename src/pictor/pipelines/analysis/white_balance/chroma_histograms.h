// Histograms of log-chroma: u = ln(green / red) along x and v = ln(green / blue) along y. Both axes
// wrap around with period 4.
#pragma once

#include "pictor/pipelines/analysis/white_balance/working_image.h"

namespace pictor::pipelines {

inline constexpr Interval kChromaBins = Interval::FromZero(128);
// Plane 0 counts the pixels' colours, plane 1 their local deviations.
inline constexpr Interval kHistogramKinds{0, 1};

// Bin 64 is grey.
constexpr float LogChromaOfBin(int bin) { return static_cast<float>(bin - 64) * 0.03125f; }

// Makes both planes over kChromaBins x kChromaBins. Brighter pixels count more; each plane is
// scaled to a total of 1024 and then holds the square roots.
int MakeChromaHistograms(const WorkingImage& working, Stage<float>& histograms);

}  // namespace pictor::pipelines
