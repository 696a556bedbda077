#include "pictor/pipelines/pop/local_laplacians.h"

#include <string>
#include <vector>

#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"
#include "pictor/pipelines/pop/local_laplacian/collapse.h"
#include "pictor/pipelines/pop/local_laplacian/pyramid.h"
#include "pictor/pipelines/pop/local_laplacian/remapping.h"

namespace pictor::pipelines {
namespace {

// Vectors of pixels and strips of rows alike.
constexpr int kVectorLanes = 16;
static_assert(kVectorLanes == kPyramidStripRows);

// The smallest extents that a level's buffer is given along each axis, so that a strip of rows or a
// vector of pixels near the edge of a small region stays inside it.
constexpr int kMinLowerLevelExtent = 32;
constexpr int kMinTopLevelExtent = 16;
constexpr int kMinOutputExtent = 16;

// The coordinates that the levels cover along one axis.
class PyramidAxis {
 public:
  PyramidAxis(Interval result, int image_size, int levels) : levels_(levels) {
    // A size of 0 is taken as 1: the levels repeat the image's last pixel, and an image without
    // one would have them read the pixel before its first.
    image_ = {0, std::max(image_size, 1) - 1};
    output_[0] = result;
    for (int n = 1; n < levels; ++n) output_[n] = UpsampleFootprint(output_[n - 1]);
    footprint_[levels - 1] = output_[levels - 1];
    for (int n = levels - 2; n >= 0; --n) footprint_[n] = DownsampleFootprint(footprint_[n + 1]);
  }

  Interval Image() const { return image_; }
  Interval Output(int level) const { return output_[level]; }
  Interval StoredOutput(int level) const { return output_[level].WidenedTo(kMinOutputExtent); }

  // Of the input pyramid and the remapped ones: each level is computed over all that the top level
  // depends on, also where that lies beyond the image and the level only repeats its edge, so that
  // its work and its buffer do not depend on where the image ends.
  Interval Footprint(int level) const { return footprint_[level]; }
  Interval StoredFootprint(int level) const {
    return footprint_[level].WidenedTo(level == levels_ - 1 ? kMinTopLevelExtent
                                                            : kMinLowerLevelExtent);
  }

  // What the input must hold, within the image: all that the stages reading it would read if each
  // ran whole vectors and strips over its region, as the level above the input does and the result
  // (`written`) must allow for. The loops here stop at each region's end and read less, but a
  // caller sizes its input from this answer, which therefore does not depend on how far they go.
  Interval RequiredInput(Interval written) const {
    if (levels_ == 1) return image_.Clamp(written);
    const Interval first_level = footprint_[1].WidenedTo(kVectorLanes);
    return image_.Clamp(DownsampleFootprint(first_level).Hull(written));
  }

 private:
  int levels_;
  Interval image_;
  Interval output_[kMaxPyramidLevels];
  Interval footprint_[kMaxPyramidLevels];  // All that the top level depends on.
};

// One run of the filter. Level 0 is never stored: it is the input, and the result.
class Filter {
 public:
  Filter(const LocalLaplacians& member, const PyramidAxis& columns, const PyramidAxis& rows,
         View<const uint8_t> input, const RemappingCurves& curves)
      : remapping_level_(member.remapping_level),
        top_(member.pyramid_levels - 1),
        columns_(columns),
        rows_(rows),
        input_(input),
        curves_(curves) {}

  // Whatever is still held when the run stops early goes back newest first.
  ~Filter() {
    for (auto stage = held_.rbegin(); stage != held_.rend(); ++stage) (*stage)->Release();
  }

  int Run(View<uint8_t> result) {
    for (int n = 1; n <= top_; ++n) RETURN_IF_FAILED(BuildInputLevel(n));
    RETURN_IF_FAILED(curves_.Tabulate(Hold(lookup_)));
    for (int n = remapping_level_ + 1; n <= top_; ++n) RETURN_IF_FAILED(BuildRemappedLevel(n));
    for (int n = top_; n >= 1; --n) {
      RETURN_IF_FAILED(Hold(levels_[n].output)
                           .Allocate(Name("gaussian_output_pyramid", n).c_str(),
                                     {columns_.StoredOutput(n), rows_.StoredOutput(n)}));
      RETURN_IF_FAILED(BuildOutputLevel(n, levels_[n].output));
      ReleaseAfterOutputLevel(n);
    }
    RETURN_IF_FAILED(BuildOutputLevel(0, result));
    for (Stage<uint8_t>* stage : held_) stage->Release();  // The rest, oldest first.
    return kSuccess;
  }

 private:
  struct Level {
    Stage<uint8_t> input;
    Stage<uint8_t> remapped;  // One plane for each curve; above the remapping level only.
    Stage<uint8_t> output;
  };

  // Registers a stage before it is allocated, so that it is released however the run ends.
  Stage<uint8_t>& Hold(Stage<uint8_t>& stage) {
    held_.push_back(&stage);
    return stage;
  }

  // Each buffer goes right after the last stage that reads it; those that go together go in the
  // order in which they were allocated.
  void ReleaseAfterOutputLevel(int n) {
    if (n > remapping_level_) levels_[n].input.Release();
    if (n == top_) return;
    Level& coarser = levels_[n + 1];
    coarser.input.Release();  // Kept so far only at and below the remapping level.
    coarser.remapped.Release();
    if (n + 1 == remapping_level_) lookup_.Release();
    coarser.output.Release();
  }

  static std::string Name(const char* pyramid, int level) {
    return pyramid + std::to_string(level);
  }

  // A level as far as it is computed; the input repeats its edges beyond the image.
  PyramidLevel Computed(View<const uint8_t> pixels, int n) const {
    if (n == 0) return {pixels, columns_.Image(), rows_.Image()};
    return {pixels, columns_.Footprint(n), rows_.Footprint(n)};
  }
  PyramidLevel InputLevel(int n) const {
    return n == 0 ? Computed(input_, 0) : Computed(levels_[n].input, n);
  }

  RemappedLevel Remapped(int n) const {
    if (n > remapping_level_) return RemappedLevel::FromPlanes(levels_[n].remapped);
    if (n == remapping_level_) return RemappedLevel::ThroughCurves(InputLevel(n), lookup_);
    return RemappedLevel::Unchanged(InputLevel(n));
  }

  int BuildInputLevel(int n) {
    const Interval columns = columns_.Footprint(n);
    const Interval rows = rows_.Footprint(n);
    Stage<uint8_t>& level = levels_[n].input;
    RETURN_IF_FAILED(Hold(level).Allocate(Name("gaussian_input_pyramid", n).c_str(),
                                          {columns_.StoredFootprint(n), rows_.StoredFootprint(n)}));
    return Downsample(InputLevel(n - 1), nullptr, columns, rows, level);
  }

  int BuildRemappedLevel(int n) {
    const Interval columns = columns_.Footprint(n);
    const Interval rows = rows_.Footprint(n);
    Stage<uint8_t>& planes = levels_[n].remapped;
    RETURN_IF_FAILED(Hold(planes).Allocate(
        Name("precomputed_gaussian_pyramids", n).c_str(),
        {columns_.StoredFootprint(n), rows_.StoredFootprint(n), curves_.indices()}));
    return ParallelFor(curves_.indices(), [&](int k) {
      if (n - 1 == remapping_level_) {
        return Downsample(InputLevel(n - 1), lookup_.at(0, k), columns, rows, planes.Plane(k));
      }
      return Downsample(Computed(levels_[n - 1].remapped.Plane(k), n - 1), nullptr, columns, rows,
                        planes.Plane(k));
    });
  }

  int BuildOutputLevel(int n, View<uint8_t> pixels) const {
    const OutputLevel level = {InputLevel(n), columns_.Output(n), rows_.Output(n), pixels};
    if (n == top_) return InterpolateTopLevel(level, curves_, Remapped(n));
    const Level& coarser = levels_[n + 1];
    if (n + 1 < remapping_level_) return AddInputDetail(level, coarser.input, coarser.output);
    return AddRemappedDetail(level, curves_, Remapped(n), Remapped(n + 1), coarser.output);
  }

  const int remapping_level_;
  const int top_;
  const PyramidAxis& columns_;
  const PyramidAxis& rows_;
  const View<const uint8_t> input_;
  const RemappingCurves& curves_;
  Stage<uint8_t> lookup_;
  Level levels_[kMaxPyramidLevels];
  std::vector<Stage<uint8_t>*> held_;  // In the order of allocation.
};

}  // namespace

int LocalLaplacians::operator()(buffer_t* input, int width, int height,
                                int num_precomputed_pyramids, float sigma, float alpha, float beta,
                                buffer_t* result) const {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target("result", result);
  const PyramidAxis columns(target.range(0), width, pyramid_levels);
  const PyramidAxis rows(target.range(1), height, pyramid_levels);
  const Interval written_columns =
      source.extent(0) >= kVectorLanes ? target.range(0).WidenedTo(kVectorLanes) : target.range(0);
  const Interval written_rows = target.range(1).WidenedTo(kPyramidStripRows);
  source.Needs({columns.RequiredInput(written_columns), rows.RequiredInput(written_rows)});
  source.DenseRows();
  target.Needs({written_columns, written_rows}).DenseRows();

  return RunPipeline({&source, &target}, [&] {
    const RemappingCurves curves(num_precomputed_pyramids, sigma, alpha, beta);
    return Filter(*this, columns, rows, source.view(), curves).Run(target.view());
  });
}

}  // namespace pictor::pipelines
