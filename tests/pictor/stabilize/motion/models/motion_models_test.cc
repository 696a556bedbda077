#include <gmock/gmock.h>

#include <numeric>
#include <tuple>

#include "pictor/stabilize/motion/models/mixture_models.h"
#include "pictor/stabilize/motion/models/model_geometry.h"
#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

template <typename Model>
class ModelAlgebra : public ::testing::Test {
 protected:
  Model RandomModel() {
    typename ModelAdapter<Model>::Parameters deviations;
    for (float& value : deviations) value = random_.uniform(-0.2f, 0.2f);
    return ModelAdapter<Model>::FromFloatPointer(deviations.data(), true);
  }
  cv::RNG random_{1};
};

using Models = ::testing::Types<TranslationModel, LinearSimilarityModel, AffineModel, Homography>;
TYPED_TEST_SUITE(ModelAlgebra, Models);

TYPED_TEST(ModelAlgebra, CompositionInversionAndEmbeddingAgreeWithMappingPoints) {
  using Adapter = ModelAdapter<TypeParam>;
  const Vector2f p{0.7, -0.4};
  for (int trial = 0; trial < 20; ++trial) {
    const TypeParam a = this->RandomModel();
    const TypeParam b = this->RandomModel();
    const Vector2f q = AsPointMap(b)(p);
    EXPECT_LT((AsPointMap(Adapter::Compose(a, b))(p) - AsPointMap(a)(q)).Norm(), 1e-5);
    EXPECT_LT((AsPointMap(Adapter::Invert(b))(q) - p).Norm(), 1e-5);
    EXPECT_LT((AsPointMap(HomographyAdapter::From(b))(p) - q).Norm(), 1e-5);
  }
}

TEST(MotionModels, ParametersFollowTheFieldOrder) {
  const AffineModel m = AffineAdapter::FromParameters(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(AffineAdapter::TransformPoint(m, {10, 100}), (Vector2f{431, 652}));
  EXPECT_EQ(AffineAdapter::ToString(AffineAdapter::AddIdentity(m)),
            "1.000000 2.000000 4.000000 4.000000 5.000000 7.000000");
  EXPECT_EQ(AffineAdapter::Blend(m, AffineAdapter::MultiplyParameters(m, 5), 0.25).c(), 10);
  EXPECT_DEATH(AffineAdapter::GetParameter(m, 6), "out of bounds");

  const auto turn = SimilarityAdapter::From(LinearSimilarityAdapter::FromParameters(1, 2, 0, 2));
  EXPECT_THAT(SimilarityAdapter::GetParameters(turn), ::testing::ElementsAre(1, 2, 2, 1.5707964f));
  EXPECT_NEAR(LinearSimilarityAdapter::From(turn).b(), 2, 1e-6);
}

TEST(MotionModels, DegenerateModelsFallBackOrAreFatal) {
  const auto collapse = LinearSimilarityAdapter::FromParameters(3, 0, 0, 0);
  EXPECT_THAT(Logged([&] { EXPECT_EQ(LinearSimilarityAdapter::Invert(collapse).a(), 1); }),
              HasSubstr("not invertible"));
  EXPECT_FALSE(HomographyAdapter::TryInvert(
      HomographyAdapter::FromParameters(-1, 0, 0, 0, 1, 0, 0, 0)));  // A mirror.

  const Homography horizon = HomographyAdapter::FromParameters(1, 0, 0, 0, 1, 0, -1, 0);
  EXPECT_THAT(Logged([&] {
                EXPECT_FLOAT_EQ(AsPointMap(horizon)({1, 0}).x, 1e12);
              }),
              HasSubstr("mapped to infinity"));
  EXPECT_DEATH(HomographyAdapter::Compose(horizon, Shift(1, 0)), "Degenerate homography");
  EXPECT_DEATH(SimilarityAdapter::Invert({}), "Unsupported!");
}

TEST(MotionModels, DifferenceIsBoundedPerParameter) {
  const auto make = [](float dx, float dy) { return TranslationAdapter::FromParameters(dx, dy); };
  EXPECT_TRUE(ModelDiffWithinBounds(make(1, 1), make(2, 0), make(1, 1)));
  EXPECT_THAT(Logged([&] { ModelDiffWithinBounds(make(1, 1), make(2, 4), make(1, 1)); }),
              HasSubstr("Param diff 1 out of bounds: 3 > 1 bound"));
}

TEST(ModelGeometry, ProjectionsKeepSimilaritiesAndTheMotionOfTheCentre) {
  const auto similarity = LinearSimilarityAdapter::FromParameters(5, -3, 1.05, 0.2);
  const auto projected = ProjectToLinearSimilarity(
      ProjectToAffine(HomographyAdapter::From(similarity), 640, 480), 640, 480);
  EXPECT_THAT(LinearSimilarityAdapter::GetParameters(projected),
              Pointwise(FloatNear(1e-3), LinearSimilarityAdapter::GetParameters(similarity)));

  const Homography h = HomographyAdapter::FromParameters(1.1, 0.05, 4, 0.02, 0.9, -7, 1e-4, -2e-4);
  const TranslationModel shift = ProjectToTranslation(
      ProjectToLinearSimilarity(ProjectToAffine(h, 640, 480), 640, 480), 640, 480);
  EXPECT_LT((AsPointMap(shift)({320, 240}) - AsPointMap(h)({320, 240})).Norm(), 1e-3);
}

TEST(ModelGeometry, OverlapMatchesClosedForms) {
  const float root_half = std::sqrt(0.5f);
  const struct {
    float dx, dy, a, b, overlap;
  } cases[] = {{0, 0, 1, 0, 1},
               {1, 0, 1, 0, 0.5},
               {-1, 0.5, 1, 0, 0.375},
               {2, 0, 1, 0, 0},
               {0, 2, 1, 0, 0},
               {0.5, 0.5, 0.5, 0, 0.4},
               // Turned by 45 degrees about its centre, a square shares a regular octagon.
               {1, 1 - 2 * root_half, root_half, root_half, 4 * root_half - 2}};
  for (const auto& c : cases) {
    const auto view = LinearSimilarityAdapter::FromParameters(c.dx, c.dy, c.a, c.b);
    EXPECT_NEAR(FrameOverlapRatio({}, view, {2, 2}), c.overlap, 1e-5) << c.dx << " " << c.dy;
    EXPECT_EQ(FrameOverlapRatio(view, view, {2, 2}), 1);
  }
  EXPECT_EQ(FrameOverlapRatio({}, {}, {0, 2}), 0);
  EXPECT_EQ(FrameGridPoints({12, 6}, true).back(), (Vector2f{8, 4}));
  EXPECT_EQ(FrameGridPoints({12, 6}, false).size(), 36);
}

TEST(ModelGeometry, OverlapSumsTheEdgesOfBothViewsInOneRunningSum) {
  // Each term is the area below a mapped edge; those of the edges of both views that lie inside
  // the other view are added to one sum, edge after edge.
  using Adapter = LinearSimilarityAdapter;
  const Vector2f size{640, 480};
  const Vector2f corners[] = {{0, 0}, {0, size.y}, size, {size.x, 0}};
  const auto area_below = [](Vector2f p, Vector2f q) { return (p.y + q.y) / 2 * (q.x - p.x); };
  const auto area = [&](const LinearSimilarityModel& m) {
    float sum = 0;
    for (int i = 0; i < 4; ++i) {
      sum += area_below(Adapter::TransformPoint(m, corners[i]),
                        Adapter::TransformPoint(m, corners[(i + 1) % 4]));
    }
    return sum;
  };
  cv::RNG random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const auto m1 =
        Adapter::FromParameters(random.uniform(-90.f, 90.f), random.uniform(-90.f, 90.f),
                                random.uniform(0.9f, 1.1f), random.uniform(-0.1f, 0.1f));
    const auto m2 =
        Adapter::FromParameters(random.uniform(-90.f, 90.f), random.uniform(-90.f, 90.f),
                                random.uniform(0.9f, 1.1f), random.uniform(-0.1f, 0.1f));
    const float mean_area = (area(m1) + area(m2)) / 2;
    bool ok;
    const auto relative = Adapter::Compose(Adapter::InvertChecked(m1, &ok), m2);
    const auto inverse_relative = Adapter::InvertChecked(relative, &ok);
    float shared = 0;
    for (const auto& [into, view, strict] :
         {std::tuple{relative, m1, false}, std::tuple{inverse_relative, m2, true}}) {
      for (int i = 0; i < 4; ++i) {
        Vector2f p = Adapter::TransformPoint(into, corners[i]);
        Vector2f q = Adapter::TransformPoint(into, corners[(i + 1) % 4]);
        if (ClipSegmentToRect(size.x, size.y, strict, &p, &q)) {
          shared += area_below(Adapter::TransformPoint(view, p), Adapter::TransformPoint(view, q));
        }
      }
    }
    EXPECT_EQ(FrameOverlapRatio(m1, m2, size), std::max(shared / mean_area, 0.0f)) << trial;
  }
}

TEST(MixtureRowWeights, SumToOneAndFavourTheBandOfTheRow) {
  for (const auto& [spline, sigma] : {std::pair{false, 10.0f}, {false, 0.1f}, {true, 0.0f}}) {
    catmull_rom_mixture_weights = spline;
    const MixtureRowWeights table(100, spline ? 0 : 2, sigma, /*y_scale=*/2, 5);
    catmull_rom_mixture_weights = false;
    for (float y = -10; y < 60; ++y) {
      const float* weights = table.RowWeightsBoundChecked(y);
      EXPECT_NEAR(std::accumulate(weights, weights + 5, 0.0f), 1, 1e-5);
    }
    for (int band = 0; band < 5; ++band) {
      const float* weights = table.RowWeightsBoundChecked(5 + 10 * band);
      EXPECT_EQ(std::max_element(weights, weights + 5) - weights, band);
    }
  }
}

TEST(MixtureHomography, BlendsOnlyTheParametersThatVary) {
  MixtureHomography mixture;
  mixture.add_model();
  *mixture.add_model() = HomographyAdapter::FromParameters(3, 2, 2, 2, 3, 2, 2, 2);
  const float weights[] = {0.5, 0.5};
  const HomographyAdapter::Parameters expected[] = {{2, 1, 1, 1, 2, 1, 1, 1},
                                                    {1, 0, 1, 0, 1, 1, 0, 0},
                                                    {1, 1, 1, 1, 1, 1, 0, 0},
                                                    {1, 0, 0, 0, 1, 0, 0, 0}};
  for (int variation = 0; variation < 4; ++variation) {
    mixture.set_variation(static_cast<MixtureHomography::MixtureVariation>(variation));
    const Homography blended = MixtureHomographyAdapter::ToBaseModel(mixture, weights);
    EXPECT_EQ(HomographyAdapter::GetParameters(blended), expected[variation]);
    EXPECT_EQ(MixtureHomographyAdapter::TransformPoint(mixture, weights, {1, 2}),
              AsPointMap(blended)({1, 2}));
  }
}

// Each row weighs model k by exp(-0.5 / sigma^2 * d^2) for its distance d to the model's middle
// row, over the row's sum.
TEST(MixtureRowWeights, AreGaussiansOfTheRowDistanceScaledByOneCoefficient) {
  constexpr int kRows = 240, kModels = 6, kMargin = 3;
  for (const float sigma : {7.3f, 13.1f, 29.9f, 41.7f}) {
    const MixtureRowWeights table(kRows, kMargin, sigma, /*y_scale=*/1, kModels);
    const float coefficient = -0.5f / (sigma * sigma);
    for (int row = -kMargin; row < kRows + kMargin; ++row) {
      float expected[kModels];
      float sum = 0;
      for (int k = 0; k < kModels; ++k) {
        const int middle = static_cast<int>(static_cast<float>(kRows) / kModels * (k + 0.5f));
        const int d = std::abs(row - middle);
        sum += expected[k] = d == 0 ? 1 : std::exp(coefficient * static_cast<float>(d * d));
      }
      // Rows are found by rounding halves towards zero.
      const float* weights = table.RowWeightsBoundChecked(row < 0 ? row - 0.5f : row);
      for (int k = 0; k < kModels; ++k) {
        ASSERT_EQ(weights[k], expected[k] / sum) << "sigma " << sigma << " row " << row;
      }
    }
  }
}

// With every parameter blended, a point maps to the weighted sum of the models' numerators over
// that of their denominators.
TEST(MixtureHomography, MapsAPointByTheWeightedSumsOfEachModelsTerms) {
  cv::RNG random(7);
  MixtureHomography mixture;
  for (int k = 0; k < 4; ++k) {
    HomographyAdapter::Parameters deviations;
    for (float& value : deviations) value = random.uniform(-0.3f, 0.3f);
    deviations[6] *= 1e-3f;
    deviations[7] *= 1e-3f;
    *mixture.add_model() = HomographyAdapter::FromFloatPointer(deviations.data(), true);
  }
  for (int i = 0; i < 200; ++i) {
    float weights[4];
    for (float& weight : weights) weight = random.uniform(0.0f, 1.0f);
    const Vector2f point{random.uniform(0.0f, 640.0f), random.uniform(0.0f, 480.0f)};
    Vector2f numerator{0, 0};
    float denominator = 0;
    for (int k = 0; k < 4; ++k) {
      const Homography& m = mixture.model(k);
      numerator.x += weights[k] * (m.h_00() * point.x + m.h_01() * point.y + m.h_02());
      numerator.y += weights[k] * (m.h_10() * point.x + m.h_11() * point.y + m.h_12());
      denominator += weights[k] * (m.h_20() * point.x + m.h_21() * point.y + 1);
    }
    ASSERT_EQ(MixtureHomographyAdapter::TransformPoint(mixture, weights, point),
              numerator / denominator)
        << i;
  }
}

}  // namespace
}  // namespace video::stabilization
