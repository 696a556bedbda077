#include "pictor/face_toolkit/vgc/rect_gender_feature.h"

#include <cmath>

#include "base/numeric.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/vgc/gabor_features.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {

EBS_DEFINE_CLASS(vgc_RectGenderFeature);

void vgc_RectGenderFeature::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("feature arr = ", &Self::featureArrE);
  s.field("patch width = ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("scale step = ", &Self::scaleStepE);
  s.field("border width = ", &Self::borderWidthE);
  s.field("border height = ", &Self::borderHeightE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("use subimage = ", &Self::useSubimageE).since(101);
}

namespace {

// Where the face's window lies: its upright upper left corner in the picture, and its scale.
struct Window {
  ets_Float2DVec corner;
  float scale;
};

// The alignment carries the reference frame into the picture; undoing its turn about the window's
// centre leaves the corner of the upright window of the same size.
Window windowOf(const ets_Float2DAlt& alignment, int32_t width, int32_t height) {
  const ets_Float2DMat& m = alignment.mat;
  const float angle = std::atan2(m.m[0][1], m.m[0][0]);
  const float scale = std::sqrt(std::abs(m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]));
  const ets_Float2DVec centre = alignment * ets_Float2DVec(width * 0.5f, height * 0.5f);
  const ets_Float2DVec offset = alignment.vec - centre;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const ets_Float2DVec turned(c * offset.x - s * offset.y, s * offset.x + c * offset.y);
  return {centre + turned, scale};
}

}  // namespace

float vgc_RectGenderFeature::process(const eim_ByteImage& image,
                                     const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "float vgc_RectGenderFeature::process( const eim_ByteImage& imageA, const "
      "egp_SpatialGraph& graphA ) const";
  const Window window = windowOf(egp_alt2D(refGraphE, graph, ets_RIGID), patchWidthE, patchHeightE);
  if (!(window.scale >= 1)) return 0;
  // A window far outside any picture (or not a number) lies beyond the scan.
  constexpr float kFarAway = 1 << 24;
  if (!(std::abs(window.corner.x) < kFarAway && std::abs(window.corner.y) < kFarAway)) return 0;

  // As for the Gabor feature: a missing feature, or one larger than the window, would be read
  // past the end of an array.
  if (featureArrE.size() == 0) throw ert_Error("%s:\nfeature arr is empty", kSignature);
  const auto& feature = featureArrE[0].object<vpf_Feature>();
  if (feature.patchWidth() > patchWidthE || feature.patchHeight() > patchHeightE) {
    throw ert_Error("%s:\nfeature of %i x %i pixels does not fit the window of %i x %i", kSignature,
                    feature.patchWidth(), feature.patchHeight(), patchWidthE, patchHeightE);
  }

  vpf_SatScanner scanner;
  scanner.patchWidthE = patchWidthE;
  scanner.patchHeightE = patchHeightE;
  scanner.minScaleE = 1.0f;
  scanner.maxScaleE = -1;
  scanner.scaleStepE = scaleStepE;
  scanner.borderWidthE = borderWidthE;
  scanner.borderHeightE = borderHeightE;

  ets_Float3DVec target(window.corner.x, window.corner.y, window.scale);
  if (useSubimageE) {
    // The window with its border, cut out at the face's scale and equalised.
    const auto whole = [](float value) { return base::SaturatingCast<int32_t>(value); };
    const int32_t bw = whole(window.scale * borderWidthE);
    const int32_t bh = whole(window.scale * borderHeightE);
    const int64_t w = int64_t{whole(window.scale * patchWidthE)} + 2 * int64_t{bw};
    const int64_t h = int64_t{whole(window.scale * patchHeightE)} + 2 * int64_t{bh};
    // A cut-out larger than any picture has no window in it.
    constexpr int64_t kMaxSide = 1 << 15;
    if (w > kMaxSide || h > kMaxSide) return 0;
    const int32_t x0 = whole(window.corner.x) - bw;
    const int32_t y0 = whole(window.corner.y) - bh;
    eim_ByteImage cut;
    cut.copy(image,
             ets_IntRect(x0, y0, x0 + static_cast<int32_t>(w), y0 + static_cast<int32_t>(h)));
    eim_HistEqualization::equalize(cut, cut);
    scanner.assign(cut, ets_IntRect());
    target.x -= static_cast<float>(x0);
    target.y -= static_cast<float>(y0);
  } else {
    scanner.assign(image, ets_IntRect());
  }
  // A window beyond the picture's scan has no score.
  if (!scanner.goTo(target)) return 0;
  const uint8_t* pixels =
      scanner.workImage() + int64_t{scanner.y()} * scanner.workWidth() + scanner.x();
  const float activity = feature.activity(pixels, scanner.workWidth());
  scanner.releaseBuffers();
  return vgc_squashedActivity(activity);
}

}  // namespace pictor
