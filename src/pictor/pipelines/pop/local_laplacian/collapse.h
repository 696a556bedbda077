// Building the output pyramid of the local-Laplacian filter, from the top level down.
#pragma once

#include "pictor/pipelines/pop/local_laplacian/pyramid.h"
#include "pictor/pipelines/pop/local_laplacian/remapping.h"

namespace pictor::pipelines {

// One level of all the remapped pyramids, whether or not it is stored.
class RemappedLevel {
 public:
  // Above the remapping level: one plane for each curve.
  static RemappedLevel FromPlanes(View<const uint8_t> planes);
  // At the remapping level: the input pyramid's level, looked up where it is read.
  static RemappedLevel ThroughCurves(const PyramidLevel& input, View<const uint8_t> lookup);
  // Below it: the input pyramid's level, the same for every curve.
  static RemappedLevel Unchanged(const PyramidLevel& input);

  // All three forms come down to one addressing rule.
  struct Run {
    // Pixel i of the run in the pyramid of curve k.
    uint8_t operator()(int i, int k) const { return table[k * curve_stride + index[i]]; }

    const uint8_t* table;
    ptrdiff_t curve_stride;
    const uint8_t* index;
  };

  // `scratch` has room for the run and outlives the result.
  Run Read(Interval run, int y, uint8_t* scratch) const;

  // Made by Unchanged(): a run reads the same pixels, `Run::index`, for every curve.
  bool IsUnchanged() const;

 private:
  RemappedLevel(const PyramidLevel& source, const uint8_t* curves, ptrdiff_t curve_stride)
      : source_(source), curves_(curves), curve_stride_(curve_stride) {}

  PyramidLevel source_;
  const uint8_t* curves_;  // Null for stored planes.
  ptrdiff_t curve_stride_;
};

// A level to fill, with the input pyramid's level, whose pixels choose among the curves.
struct OutputLevel {
  PyramidLevel guide;
  Interval columns;
  Interval rows;
  View<uint8_t> pixels;
};

// The top level: each pixel is interpolated between the two remapped pyramids around its guide.
int InterpolateTopLevel(const OutputLevel& level, const RemappingCurves& curves,
                        const RemappedLevel& remapped);

// The upsampled coarser output, plus the detail (fine less upsampled coarse) of those two pyramids,
// interpolated.
int AddRemappedDetail(const OutputLevel& level, const RemappingCurves& curves,
                      const RemappedLevel& fine, const RemappedLevel& coarse,
                      View<const uint8_t> coarse_output);

// The upsampled coarser output, plus the input's own detail.
int AddInputDetail(const OutputLevel& level, View<const uint8_t> coarse_input,
                   View<const uint8_t> coarse_output);

}  // namespace pictor::pipelines
