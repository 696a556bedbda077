#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "pictor/editor/edit_list/edit_list_conversion.h"
#include "pictor/editor/geometry/crop_aspect.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/geometry/crop_gestures.h"
#include "pictor/editor/render/straighten_and_crop.h"
#include "platform/android/host_log.h"

namespace kelvra_editing_mobile {

void PrintTo(const CropRect& r, std::ostream* out) {
  *out << r.left << " " << r.top << " " << r.right << " " << r.bottom;
}

namespace {

constexpr float kWidth = 1200;
constexpr float kHeight = 900;
constexpr float kQuarterTurn = kPi / 2;

MATCHER_P4(IsRect, left, top, right, bottom, "") {
  return IsNearlyEqual(arg, CropRect{float(left), float(top), float(right), float(bottom)});
}

// How far the crop reaches beyond the photo, in displayed widths: each corner is taken back to the
// photo's own axes.
double Overshoot(const CropRect& crop, int quarter_turns, double angle) {
  const double aspect = quarter_turns % 2 ? kWidth / kHeight : kHeight / kWidth;
  const double zoom = std::cos(angle) + kWidth / kHeight * std::sin(std::fabs(angle));
  double overshoot = 0;
  for (const Point corner : RectCorners(crop)) {
    const double x = corner.x - 0.5;
    const double y = (corner.y - 0.5) * aspect;
    overshoot =
        std::max({overshoot, std::fabs(x * std::cos(angle) + y * std::sin(angle)) - zoom / 2,
                  std::fabs(y * std::cos(angle) - x * std::sin(angle)) - zoom * aspect / 2});
  }
  return overshoot;
}

TEST(CropCoordinatesTest, StraightenZoomJustCoversTheFrame) {
  EXPECT_EQ(StraightenZoom(1000, 500, 0), 1);
  for (const float angle : {-0.7f, -0.1f, 0.3f}) {
    EXPECT_NEAR(StraightenZoom(kWidth, kHeight, angle),
                std::cos(angle) + 4 / 3.0 * std::sin(std::fabs(angle)), 1e-6);
  }
  EXPECT_NEAR(StraightenZoom(1000, 500, 0.7853f), StraightenZoom(1000, 500, 0.7855f), 1e-3);
  EXPECT_NEAR(StraightenZoom(1000, 500, kQuarterTurn), 3 * std::sqrt(2) - 1, 1e-5);
}

// 1000 / 777 + 1 is not a float: the mirror value must come from the elongation plus one in double.
TEST(CropCoordinatesTest, PastAnEighthTurnTheZoomMirrorsAboutADoublePrecisionValue) {
  const float elongation = 1000.0f / 777.0f;
  const auto mirror = static_cast<float>((double{elongation} + 1) * std::sqrt(2.0) / 2);
  for (const float angle : {0.8f, 0.8346f, -0.9211f, 1.2f, 1.5f}) {
    const float rest = kQuarterTurn - std::fabs(angle);
    const float expected = 2 * mirror - (std::cos(rest) + elongation * std::sin(rest));
    EXPECT_EQ(StraightenZoom(1000, 777, angle), expected) << angle;
  }
}

TEST(CropCoordinatesTest, TheStoredRectangleIsOnTheUnturnedUnzoomedImage) {
  const CropRect crop = {0.1f, 0.2f, 0.7f, 0.9f};
  EXPECT_THAT(CropRectToImageRect(crop, 0, kQuarterTurn, kWidth, kHeight),
              IsRect(0.2, 0.3, 0.9, 0.9));
  const float inset = 0.5f - 0.5f / StraightenZoom(kWidth, kHeight, 0.2f);
  EXPECT_THAT(GetUserFriendlyCropCoordinates({}, 0.2f, kQuarterTurn, kWidth, kHeight),
              IsRect(inset, inset, 1 - inset, 1 - inset));
  for (int turns = 0; turns < 4; ++turns) {
    const CropRect stored = CropRectToImageRect(crop, 0.2f, turns * kQuarterTurn, kWidth, kHeight);
    EXPECT_THAT(ImageRectToCropRect(stored, 0.2f, turns * kQuarterTurn, kWidth, kHeight),
                IsRect(0.1, 0.2, 0.7, 0.9));
  }
}

// Whether the result of rendering `params` has a size, as the render chain asks.
bool HasStraightenAndCropSizes(int input_width, int input_height, const PipelineParams& params) {
  const auto degrees = [](float radians) { return static_cast<float>(radians / kPi * 180); };
  int width, height, x_offset, y_offset;
  float canvas_width, canvas_height;
  return ComputeStraightenAndCropSizes(
      input_width, input_height, degrees(params.rotateAngle), degrees(params.straightenAngle),
      params.cropLeft, params.cropTop, params.cropRight, params.cropBottom,
      params.straightenFromEditList, params.editListCropLeft, params.editListCropTop,
      params.editListCropRight, params.editListCropBottom, &width, &height, &x_offset, &y_offset,
      &canvas_width, &canvas_height);
}

// A rotation is counted in quarter turns toward zero, as the crop geometry tells a sideways photo.
TEST(StraightenAndCropTest, QuarterTurnsRoundTowardZero) {
  const struct {
    float degrees;
    int quarter_turns;
  } cases[] = {{0, 0}, {44.9f, 0}, {46, 1}, {90, 1}, {270, 3}, {-60, 0}, {-90, 0}};
  for (const auto& c : cases) {
    int width, height, x_offset, y_offset;
    float canvas_width, canvas_height;
    ASSERT_TRUE(ComputeStraightenAndCropSizes(4000, 3000, c.degrees, 0, 0, 0, 1, 1, false, 0, 0, 1,
                                              1, &width, &height, &x_offset, &y_offset,
                                              &canvas_width, &canvas_height))
        << c.degrees;
    EXPECT_EQ(canvas_width, c.quarter_turns % 2 ? 3000 : 4000) << c.degrees;
    EXPECT_EQ(canvas_height, c.quarter_turns % 2 ? 4000 : 3000) << c.degrees;
    // Only a whole turn keeps the crop on the canvas.
    if (std::fmod(c.degrees, 90) == 0) {
      EXPECT_EQ(width, c.quarter_turns % 2 ? 3000 : 4000) << c.degrees;
      EXPECT_EQ(x_offset, 0) << c.degrees;
    }
  }
}

// The offsets are rounded from the crop's fractions of the canvas.
TEST(StraightenAndCropTest, OffsetsRoundTheCropOnTheCanvas) {
  const struct {
    float crop_left;
    int x_offset;
  } cases[] = {{0.25f, 250}, {0.2504f, 250}, {0.2505f, 251}};
  for (const auto& c : cases) {
    int width, height, x_offset, y_offset;
    float canvas_width, canvas_height;
    ASSERT_TRUE(ComputeStraightenAndCropSizes(1000, 800, 0, 0, c.crop_left, 0, 1, 1, false, 0, 0, 1,
                                              1, &width, &height, &x_offset, &y_offset,
                                              &canvas_width, &canvas_height));
    EXPECT_EQ(canvas_width, 1000);
    EXPECT_EQ(x_offset, c.x_offset) << c.crop_left;
    EXPECT_EQ(y_offset, 0);
  }
}

TEST(CropCoordinatesTest, SnappingPrefersTheReference) {
  CropRect crop = {0.0004f, 0, 0.9995f, 1};
  EXPECT_FALSE(SnapCropToDefaults(false, {0.0008f, 0, 1, 1}, &crop));
  EXPECT_TRUE(SnapCropToDefaults(true, {0.0008f, 0.5f, 1, 1}, &crop));
  EXPECT_EQ(crop.left, 0.0008f);
  EXPECT_EQ(crop.top, 0);
}

TEST(CropCoordinatesTest, AFollowingCropTurnsAndGrowsWithTheImage) {
  // On a square, an eighth of a turn enlarges by the root of 2 and takes (0.2, 0) to (0.2, 0.2).
  const CropRect crop = RectAround({0.7f, 0.5f}, 0.1f, 0.2f);
  const CropRect expected = RectAround({0.7f, 0.7f}, 0.1414f, 0.2828f);
  EXPECT_TRUE(IsNearlyEqual(FollowCrop(0, 0, kPi / 4, 500, 500, crop), expected));
  EXPECT_TRUE(IsNearlyEqual(MagicStraighten(0, 0, kPi / 4, 500, 500, 0, crop),
                            RectAround({0.7f, 0.7f}, 0.1f, 0.2f)));
}

TEST(CropAspectTest, ANewAspectTakesTheLargestCropOrKeepsTheArea) {
  constexpr float kAspect = kWidth / kHeight;
  EXPECT_THAT(ChangeToDesiredCropRect(kAspect, 0, 0, 1, {}), IsRect(0.125, 0, 0.875, 1));
  EXPECT_THAT(ChangeToDesiredCropRect(kAspect, kQuarterTurn, 0, 1, {}), IsRect(0, 0.125, 1, 0.875));
  EXPECT_THAT(ChangeToDesiredCropRect(kAspect, 0, 0, 1, {0.8f, 0, 1, 1}), IsRect(0.25, 0, 1, 1));
  EXPECT_THAT(ChangeToDesiredCropRect(kAspect, 0, 0, -1, {}), IsRect(0, 0, 1, 1));
  // Whole quarter turns decide, counted from the turn itself: negative turns never count as
  // sideways, and this float just above 15/4 of a half turn rounds to two whole turns.
  for (const auto& [turn, sideways] : {std::pair{5 * kQuarterTurn, true},
                                       {-kQuarterTurn, false},
                                       {-3 * kQuarterTurn, false},
                                       {11.7809725f, false},
                                       {std::nextafter(11.7809725f, 0.0f), true}}) {
    EXPECT_THAT(ChangeToDesiredCropRect(kAspect, turn, 0, 1, {}),
                sideways ? IsRect(0.0, 0.125, 1.0, 0.875) : IsRect(0.125, 0.0, 0.875, 1.0))
        << turn;
  }

  const CropRect kept = ChangeToDesiredCropRect(kAspect, 0, 0.1f, 2, {0.2f, 0.2f, 0.6f, 0.7f});
  EXPECT_NEAR(kept.width() * kept.height(), 0.2, 1e-5);
  EXPECT_NEAR(kept.width() * kAspect / kept.height(), 2, 1e-5);
  EXPECT_NEAR(kept.center().x, 0.4, 1e-5);
}

TEST(CropAspectTest, AForcedAspectSpreadsTheDragOfOneSide) {
  const auto resize = [](const CropRect& now, const CropRect& before) {
    return ResizeCropRectWithForcedAspectRatio(1, 0, 0, 1000, 1000, now, before);
  };
  EXPECT_THAT(resize({0.3f, 0.3f, 0.7f, 0.7f}, {0.2f, 0.3f, 0.7f, 0.7f}),
              IsRect(0.2, 0.25, 0.7, 0.75));
  EXPECT_THAT(resize({0.3f, 0.3f, 0.7f, 0.7f}, {0.2f, 0.2f, 0.7f, 0.7f}),
              IsRect(0.3, 0.3, 0.7, 0.7));
  // This one would pass the top, and shrinks towards the middle of its right side.
  EXPECT_THAT(resize({0.5f, 0, 0.9f, 0.4f}, {0.1f, 0, 0.9f, 0.4f}), IsRect(0.5, 0, 0.9, 0.4));
}

TEST(CropAspectTest, FittingShrinksToTheTurnedImage) {
  EXPECT_THAT(FitAndRotateRect(100, 100, 0, kPi / 4, {}), IsRect(0.1464, 0.1464, 0.8536, 0.8536));
  EXPECT_THAT(FitAndRotateRect(100, 100, 0, 0.1f, {0.4f, 0.4f, 0.6f, 0.6f}),
              IsRect(0.4, 0.4, 0.6, 0.6));
}

TEST(CropGesturesTest, DragsStopAtTheEdgeAndAtTheMinimumSize) {
  constexpr int kRightCorners = 0b0110;
  const CropRect crop = {0.2f, 0.2f, 0.6f, 0.6f};
  const auto move = [&](int corners, float aspect, const CropRect& to) {
    return MagicMove(0, 0, kWidth, kHeight, 1, corners, aspect, crop, to);
  };
  EXPECT_THAT(move(kAllCornersMove, 0, {0.9f, 0.2f, 1.3f, 0.6f}), IsRect(0.6, 0.2, 1, 0.6));
  EXPECT_THAT(move(kRightCorners, 0, {0.2f, 0.2f, 1.3f, 0.6f}), IsRect(0.2, 0.2, 1, 0.6));
  EXPECT_THAT(move(kRightCorners, 0, {0.2f, 0.2f, 0.1f, 0.6f}),
              IsRect(0.2, 0.2, 0.2 + 32 / kWidth, 0.6));
  EXPECT_THAT(move(kRightCorners, 4 / 3.0f, {0.2f, 0.2f, 0.4f, 0.6f}), IsRect(0.2, 0.4, 0.4, 0.6));

  const CropRect pinched =
      MagicPinch(0, 0, kWidth, kHeight, 1, crop, RectAround({0.4f, 0.4f}, 0.004f, 0.004f));
  EXPECT_NEAR(pinched.height() * kHeight, 32, 0.01);
  EXPECT_NEAR(pinched.width(), pinched.height(), 1e-5);
}

TEST(CropGesturesTest, StraighteningRefusesWhatCannotFit) {
  const host::LogCapture log;
  EXPECT_THAT(MagicStraighten(0, 0, 0.3f, 40, 400, 0, {}), IsRect(0, 0, 1, 1));
  EXPECT_TRUE(log.Contains("Image is too small."));
  EXPECT_THAT(log.entries().at(0).text, testing::StartsWith("magic_rectangle:"));
  EXPECT_THAT(MagicStraighten(0, 0, 0.3f, 50, 50, 5, {}), IsRect(0, 0, 1, 1));
  EXPECT_TRUE(log.Contains("Minimum size rectangle doesn't fit into rotated image!"));
}

TEST(CropGesturesTest, NoSequenceOfGesturesLeavesTheImage) {
  std::mt19937 random(7);
  const auto uniform = [&](float limit) {
    return std::uniform_real_distribution(-limit, limit)(random);
  };
  for (int session = 0; session < 200; ++session) {
    const int turns = session % 4;
    const float rotation = turns * kQuarterTurn;
    const float aspect = session % 3 == 0 ? 1.5f : 0;
    float angle = 0;
    CropRect crop;
    for (int step = 0; step < 40; ++step) {
      const Point drag = {uniform(0.4f), uniform(0.4f)};
      const int gesture = random() % 4;
      CropRect to = crop;
      if (gesture == 0) {
        const float previous = std::exchange(angle, uniform(kPi / 4));
        crop = MagicStraighten(rotation, previous, angle, kWidth, kHeight, aspect, crop);
      } else if (gesture == 1) {
        const float factor = std::exp(uniform(1));
        to = RectAround(crop.center() + drag, crop.width() * factor, crop.height() * factor);
        crop = MagicPinch(rotation, angle, kWidth, kHeight, 1, crop, to);
      } else if (gesture == 2) {
        to = RectAround(crop.center() + drag, crop.width(), crop.height());
        crop = MagicMove(rotation, angle, kWidth, kHeight, 1, kAllCornersMove, aspect, crop, to);
      } else {
        const int corners = std::array{0b0011, 0b0110, 0b1100, 0b1001, 1, 2, 4, 8}[random() % 8];
        if (corners & 0b1001 && !(corners & 0b0110)) to.left += drag.x;
        if (corners & 0b0110 && !(corners & 0b1001)) to.right += drag.x;
        if (corners & 0b0011 && !(corners & 0b1100)) to.top += drag.y;
        if (corners & 0b1100 && !(corners & 0b0011)) to.bottom += drag.y;
        crop = MagicMove(rotation, angle, kWidth, kHeight, 1, corners, aspect, crop, to);
      }
      // The tolerance of 0.001 is on a cross product with an edge, the shorter of which is 0.75.
      ASSERT_LT(Overshoot(crop, turns, angle), 0.0015) << session << ", step " << step;
      ASSERT_GT(crop.width(), 0);
      ASSERT_GT(crop.height(), 0);
    }
  }
}

// Whatever crop the gestures leave on a photo of any shape, at any quarter turn and straighten
// angle up to the stored limit, both generations of edit list store one that renders again.
TEST(CropGesturesTest, EveryCropThatTheGesturesLeaveRendersFromTheStoredList) {
  struct Photo {
    float width, height;
  };
  const Photo photos[] = {{1200, 900}, {900, 1200}, {25600, 48}, {48, 25600}, {48, 48}, {16, 16}};
  std::mt19937 random(11);
  const auto uniform = [&](float limit) {
    return std::uniform_real_distribution(-limit, limit)(random);
  };
  const float edges[] = {-kPi / 4, kPi / 4};
  for (const Photo& photo : photos) {
    for (int session = 0; session < 80; ++session) {
      const int turns = session % 4;
      const float rotation = turns * kQuarterTurn;
      const float aspect = session % 5 == 0 ? 1.5f : 0;
      float angle = 0;
      CropRect crop;
      for (int step = 0; step < 12; ++step) {
        // Large drags push the crop against the edges of the straightened photo.
        const float reach = step % 2 ? 4.0f : 0.4f;
        const Point drag = {uniform(reach), uniform(reach)};
        const int gesture = random() % 4;
        CropRect to = crop;
        if (gesture == 0) {
          const float next = session % 2 ? edges[random() % 2] : uniform(kPi / 4);
          const float previous = std::exchange(angle, next);
          crop =
              MagicStraighten(rotation, previous, angle, photo.width, photo.height, aspect, crop);
        } else if (gesture == 1) {
          const float factor = std::exp(uniform(3));
          to = RectAround(crop.center() + drag, crop.width() * factor, crop.height() * factor);
          crop = MagicPinch(rotation, angle, photo.width, photo.height, 1, crop, to);
        } else if (gesture == 2) {
          to = RectAround(crop.center() + drag, crop.width(), crop.height());
          crop = MagicMove(rotation, angle, photo.width, photo.height, 1, kAllCornersMove, aspect,
                           crop, to);
        } else {
          const int corners = std::array{0b0011, 0b0110, 0b1100, 0b1001, 1, 2, 4, 8}[random() % 8];
          if (corners & 0b1001 && !(corners & 0b0110)) to.left += drag.x;
          if (corners & 0b0110 && !(corners & 0b1001)) to.right += drag.x;
          if (corners & 0b0011 && !(corners & 0b1100)) to.top += drag.y;
          if (corners & 0b1100 && !(corners & 0b0011)) to.bottom += drag.y;
          crop =
              MagicMove(rotation, angle, photo.width, photo.height, 1, corners, aspect, crop, to);
        }
        PipelineParams current;
        current.rotateAngle = rotation;
        current.straightenAngle = angle;
        current.set_crop(crop);
        for (const bool second_generation : {false, true}) {
          kelvra_editing_filters::EditList list;
          if (second_generation) {
            ConvertPipelineParamsToConsumerEditingV2Protos(current, photo.width, photo.height,
                                                           &list);
          } else {
            ConvertPipelineParamsToEditList(PipelineParams(), current, photo.width, photo.height,
                                            false, &list);
          }
          PipelineParams estimated, reopened;
          reopened.rotateAngle = rotation;
          ASSERT_TRUE(ConvertEditListToPipelineParams(list, photo.width, photo.height, &estimated,
                                                      &reopened));
          const CropRect stored = reopened.edit_list_crop();
          ASSERT_TRUE(HasStraightenAndCropSizes(photo.width, photo.height, reopened))
              << photo.width << " x " << photo.height << ", session " << session << ", step "
              << step << ", crop " << stored.left << " " << stored.top << " " << stored.right << " "
              << stored.bottom;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvra_editing_mobile
