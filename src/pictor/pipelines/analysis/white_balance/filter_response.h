// The white-balance model's answer to a pair of chroma histograms.
#pragma once

#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {

// Convolves each of the two 128 x 128 histograms circularly with its filter, and makes the sum the
// 128 x 128 plane `response`. The filters are given as images, not as spectra: their transforms
// are made anew on every call. Fails with an allocation's or a parallel task's status.
int MakeFilterResponse(View<const float> histograms, View<const float> filters,
                       Stage<float>& response);

struct ChromaBins {
  int u;
  int v;
};

// The place of the largest response. Among equals the lowest u wins, and then the lowest v.
ChromaBins FindPeak(View<const float> response);

}  // namespace pictor::pipelines
