// A periodic random texture and a copy shifted by a known sub-pixel amount: the displacement that
// the jets of each transform estimate must be that shift, in x and in y, which catches any slip of
// sign or axis between the kernels, the phase corrections and the estimator.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/cue_images.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"

namespace pictor {
namespace {

using jet_support::Texture;

egc_GaborParam Bank() {
  egc_GaborParam bank;
  bank.createKArr(4, 8, M_PI / 2, 1 / std::sqrt(2.0), 2 * M_PI, 4);
  return bank;
}

struct Shift {
  double dx, dy;
};
const Shift kShifts[] = {{0.3, -0.45}, {-1.2, 0.7}, {0.05, 1.6}};

// The displacement from the jet of the original to the jet of the shifted texture at a point.
template <class JetAt>
void ExpectShiftRecovered(const char* name, JetAt jetAt) {
  const Texture texture(7);
  const eim_ByteImage original = texture.image(0, 0);
  for (const Shift& shift : kShifts) {
    const eim_ByteImage moved = texture.image(shift.dx, shift.dy);
    for (const auto& point : {std::pair{40, 50}, std::pair{90, 17}, std::pair{3, 120}}) {
      egc_APhCue before = jetAt(original, point.first, point.second);
      const egc_APhCue& after = jetAt(moved, point.first, point.second);
      ets_Float2DVec d;
      const float similarity = before.disp(after, d);
      // The phase model underestimates larger shifts by a few percent; a slip of sign or axis
      // misses by twice the shift.
      EXPECT_NEAR(d.x, shift.dx, 0.05 + 0.15 * std::fabs(shift.dx))
          << name << " at " << point.first << "," << point.second;
      EXPECT_NEAR(d.y, shift.dy, 0.05 + 0.15 * std::fabs(shift.dy))
          << name << " at " << point.first << "," << point.second;
      EXPECT_GT(similarity, 0.9) << name;
    }
  }
}

TEST(ShiftTest, HomogeneousJetsRecoverASubPixelShift) {
  egc_initLib();
  egc_APhHomTrf trafo;
  trafo.gaborParam(Bank());
  egc_APhHomCueImg image;
  ExpectShiftRecovered("homogeneous", [&](const eim_ByteImage& picture, int x, int y) {
    trafo.transform(picture, image);
    return static_cast<const egc_APhCue&>(image.cue(x, y));
  });
}

TEST(ShiftTest, PyramidalJetsRecoverASubPixelShift) {
  egc_initLib();
  egc_APhPyrTrf trafo;
  trafo.gaborParam(Bank());
  egc_APhPyrCueImg image;
  ExpectShiftRecovered("pyramidal", [&](const eim_ByteImage& picture, int x, int y) {
    trafo.transform(picture, image);
    return image.cue(x, y);
  });
}

TEST(ShiftTest, SpatialJetsRecoverASubPixelShift) {
  egc_initLib();
  egc_APhSpcTrf trafo;
  trafo.gaborParam(Bank());
  egc_APhSpcCueImg image;
  ExpectShiftRecovered("spatial", [&](const eim_ByteImage& picture, int x, int y) {
    trafo.transform(picture, image);
    return image.cue(static_cast<float>(x), static_cast<float>(y), -1);
  });
}

// Between pixels the homogeneous and spatial images shift the phases themselves: the jet of the
// moved texture at the moved point is the jet of the original.
template <class Trafo, class Image>
void ExpectJetFollowsTexture() {
  egc_initLib();
  const Texture texture(11);
  Trafo trafo;
  trafo.gaborParam(Bank());
  Image before;
  Image after;
  trafo.transform(texture.image(0, 0), before);
  trafo.transform(texture.image(0.4, -0.3), after);
  const egc_APhCue jet = static_cast<const egc_APhCue&>(before.cue(60, 70));
  ets_Float2DVec d;
  after.cue(60.4f, 69.7f).disp(jet, d);
  EXPECT_NEAR(d.x, 0, 0.1) << trafo.className();
  EXPECT_NEAR(d.y, 0, 0.1) << trafo.className();
}

TEST(ShiftTest, JetsBetweenPixelsFollowTheTexture) {
  ExpectJetFollowsTexture<egc_APhHomTrf, egc_APhHomCueImg>();
  ExpectJetFollowsTexture<egc_APhSpcTrf, egc_APhSpcCueImg>();
}

}  // namespace
}  // namespace pictor
