#include "pictor/pipelines/pop/pop_details.h"

#include <cfloat>

#include "base/numeric.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/planar_rows.h"
#include "pictor/pipelines/frame/stage.h"
#include "pictor/pipelines/pop/extern_stages.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinResultWidth = 8;
constexpr int kStripSize = 16;
constexpr int kMaxMaskSide = 400;
constexpr int kNoDetail = 128;

// The smoothing: ten curves that flatten small differences and steepen large ones.
constexpr int kCurveCount = 10;
constexpr float kSigma = 0.4f;
constexpr float kAlpha = 2.0f;
constexpr float kBeta = 1.5f;

constexpr char kSmoothingStage[] = "extern_local_laplacians";
constexpr char kMaskStage[] = "extern_structure_mask";

struct Region {
  static Region Of(const buffer_t& buffer) {
    return {Interval::Sized(buffer.min[0], buffer.extent[0]),
            Interval::Sized(buffer.min[1], buffer.extent[1])};
  }

  Region Hull(Region other) const { return {columns.Hull(other.columns), rows.Hull(other.rows)}; }
  Region WidenedTo(int width, int height) const {
    return {columns.WidenedTo(width), rows.WidenedTo(height)};
  }

  // A dense plane of bytes over this region; without pixels, a bounds query.
  buffer_t Describe(uint8_t* pixels = nullptr) const {
    const int width = columns.extent();
    return {0, pixels, {width, rows.extent()}, {1, width}, {columns.first, rows.first}, 1};
  }

  Interval columns;
  Interval rows;
};

// An intermediate that the extern stages read or write.
struct Plane {
  int Allocate(const char* name) { return pixels.Allocate(name, {region.columns, region.rows}); }
  buffer_t Describe() const { return region.Describe(pixels.data()); }

  Region region;
  Stage<uint8_t> pixels;
};

// A bump that is highest at mid-grey.
float MidtoneWeight(int level) {
  const float distance = static_cast<float>(level) * kInverse255 - 0.5f;
  return 0.275f - distance * distance;
}

// gain(luminance, smoothed luminance): colour is boosted where the detail moves a pixel towards the
// midtones, and drained where it moves it away.
int MakeChromaGainTable(Stage<float>& gain) {
  RETURN_IF_FAILED(gain.Allocate("chroma_gain_table", {kByteValues, kByteValues}));
  return ParallelStrips(kByteValues, kStripSize, [&](Interval strip) {
    for (int smoothed : strip) {
      for (int luminance : kByteValues) {
        const float ratio = (MidtoneWeight(luminance) * 1.2f) / MidtoneWeight(smoothed);
        gain(luminance, smoothed) = std::min(ratio, 1.25f) - 1.0f;
      }
    }
  });
}

// Only the low 16 bits of the detail count, which takes a strength of about 68 to notice.
uint8_t EncodeDetail(float detail) {
  return SaturateToByte(
      static_cast<int16_t>(base::WrappingAdd(base::SaturatingCast<int32_t>(detail), kNoDetail)));
}

// One call. Before its arguments can be checked, it has to ask the extern stages what they read.
class PopDetails {
 public:
  PopDetails(const buffer_t& photo, Region result, int remapping_offset)
      : photo_(photo),
        result_(result),
        remapping_offset_(std::clamp(remapping_offset, kMinRemappingOffset, kMaxRemappingOffset)) {}

  // Settles the regions of the intermediates, and gives the region needed of the photo.
  int NegotiateRegions(Region& photo_region) {
    // The luminance is a whole vector wide, and the smoothing then insists on writing one too:
    // asked for the result's region alone, a result of 8 to 15 columns would fail the smoothing's
    // access check in the computing call. Asking a second time about the region of the first
    // answer would not help, since a query's input has no columns and so widens nothing; each
    // stage is asked once, the smoothing about this widened region. The structure mask leaves the
    // region of its output as it is asked, so asking it again would change nothing.
    smoothed_.region = result_.WidenedTo(kStripSize, kStripSize);
    buffer_t luminance = luminance_.Describe();
    if (const int status = Smooth(luminance)) {
      return halide_error_bounds_inference_call_failed(nullptr, kSmoothingStage, status);
    }
    luminance_.region = Region::Of(luminance).Hull(result_).WidenedTo(kStripSize, kStripSize);

    mask_.region = result_;
    buffer_t face_mask = face_mask_.Describe();
    buffer_t photo = photo_;
    photo.host = nullptr;
    photo.dev = 0;
    if (const int status = FindStructure(face_mask, photo)) {
      return halide_error_bounds_inference_call_failed(nullptr, kMaskStage, status);
    }
    face_mask_.region = Region::Of(face_mask);
    photo_region = luminance_.region.Hull(Region::Of(photo));
    return kSuccess;
  }

  int Produce(View<const uint8_t> photo, bool use_structure_mask, float strength,
              const Output<uint8_t>& target) {
    RETURN_IF_FAILED(MakeLuminance(photo));
    if (use_structure_mask) RETURN_IF_FAILED(MakeMask());
    RETURN_IF_FAILED(MakeChromaGainTable(chroma_gain_));
    RETURN_IF_FAILED(MakeSmoothedLuminance());
    // Channel after channel, each a loop over strips of rows.
    const int x = result_.columns.first;
    for (int c : target.range(2)) {
      RETURN_IF_FAILED(ParallelStrips(result_.rows, kStripSize, [&](Interval strip) {
        for (int y : strip) {
          const uint8_t* mask = use_structure_mask ? mask_.pixels.at(x, y) : nullptr;
          WriteDetailRow(y, photo.at(x, y, c), mask, strength, target.view().at(x, y, c));
        }
      }));
    }
    return kSuccess;
  }

 private:
  int Smooth(buffer_t& luminance) const {
    buffer_t smoothed = smoothed_.Describe();
    return extern_local_laplacians(&luminance, photo_.extent[0], photo_.extent[1], kCurveCount,
                                   kSigma, kAlpha, kBeta, remapping_offset_, &smoothed);
  }

  // Works at the photo's aspect ratio, with the longer side limited.
  int FindStructure(buffer_t& face_mask, buffer_t& photo) const {
    // The regions are asked for before the photo is checked: one of no columns or rows, which its
    // access check then refuses, is asked about with a working side of 0, not divided by 0.
    const int longer = std::max({photo_.extent[0], photo_.extent[1], 1});
    const auto scaled = [&](int64_t side) {
      return static_cast<int>(std::min(longer, kMaxMaskSide) * side / longer);
    };
    buffer_t mask = mask_.Describe();
    return extern_structure_mask(&face_mask, &photo, scaled(photo_.extent[1]),
                                 scaled(photo_.extent[0]), &mask);
  }

  int MakeLuminance(View<const uint8_t> photo) {
    RETURN_IF_FAILED(luminance_.Allocate("luminance"));
    const Interval columns = luminance_.region.columns;
    return ParallelStrips(luminance_.region.rows, kStripSize, [&](Interval strip) {
      const int width = columns.extent();
      for (int y : strip) {
        const auto [red, green, blue] = PlanarRows(photo, columns.first, y);
        uint8_t* out = luminance_.pixels.at(columns.first, y);
        for (int i = 0; i < width; ++i) {
          out[i] = TruncateToByte((green[i] * 0.587f + red[i] * 0.299f) + blue[i] * 0.114f);
        }
      }
    });
  }

  // No face is masked here: the blender protects them, at a strength of their own.
  int MakeMask() {
    RETURN_IF_FAILED(face_mask_.Allocate("face_mask"));
    RETURN_IF_FAILED(mask_.Allocate("mask"));
    buffer_t face_mask = face_mask_.Describe();
    std::fill_n(face_mask.host, face_mask.extent[0] * face_mask.extent[1], 0);
    const int status = FindStructure(face_mask, photo_);
    face_mask_.pixels.Release();
    return status == kSuccess ? kSuccess
                              : halide_error_extern_stage_failed(nullptr, kMaskStage, status);
  }

  int MakeSmoothedLuminance() {
    RETURN_IF_FAILED(smoothed_.Allocate("smoothed_luminance"));
    buffer_t luminance = luminance_.Describe();
    const int status = Smooth(luminance);
    return status == kSuccess ? kSuccess
                              : halide_error_extern_stage_failed(nullptr, kSmoothingStage, status);
  }

  void WriteDetailRow(int y, const uint8_t* channel, const uint8_t* mask, float strength,
                      uint8_t* __restrict out) const {
    const uint8_t* luminance = luminance_.pixels.at(result_.columns.first, y);
    const uint8_t* smoothed = smoothed_.pixels.at(result_.columns.first, y);
    const int width = result_.columns.extent();
    for (int i = 0; i < width; ++i) {
      const float color = chroma_gain_(luminance[i], smoothed[i]) * (channel[i] - luminance[i]);
      const float detail = strength * (luminance[i] - smoothed[i] + static_cast<int>(color));
      out[i] = EncodeDetail(mask != nullptr ? (mask[i] * detail) * kInverse255 : detail);
    }
  }

  buffer_t photo_;
  const Region result_;
  const int remapping_offset_;
  // Released in the reverse of this order, on success and on failure alike: the luminance, the
  // mask, the gain table, the smoothed luminance. The face mask goes as soon as the structure
  // mask has read it.
  Plane smoothed_;
  Stage<float> chroma_gain_;
  Plane mask_;
  Plane face_mask_;
  Plane luminance_;
};

}  // namespace

int pop_details(buffer_t* input, bool use_structure_mask, int remapping_offset_from_top,
                float strength, buffer_t* result) {
  Input<uint8_t> photo("input", input);
  Output<uint8_t> target("result", result);
  RETURN_IF_FAILED(CheckNotNull({&photo, &target}));
  const Region written = Region::Of(*result).WidenedTo(kMinResultWidth, kStripSize);
  PopDetails details(*input, written, remapping_offset_from_top);
  Region read;
  RETURN_IF_FAILED(details.NegotiateRegions(read));
  photo.Needs({read.columns, read.rows, kThreeChannels.Hull(target.range(2))}).DenseRows();
  target.Needs({written.columns, written.rows, target.range(2)}).DenseRows();
  const std::vector<ParameterRange> parameters = {
      {"remapping_offset_from_top", remapping_offset_from_top, kMinRemappingOffset,
       kMaxRemappingOffset},
      {"strength", strength, 0.0f, FLT_MAX}};

  return RunPipeline({&photo, &target}, parameters, [&] {
    return details.Produce(photo.view(), use_structure_mask, strength, target);
  });
}

}  // namespace pictor::pipelines
