#include "pictor/stabilize/path/optimal_path.h"

#include <gmock/gmock.h>

#include <random>

#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

// A frame of diagonal 1, as the motion stabilisation states its programs.
constexpr float kWidth = 0.8f;
constexpr float kHeight = 0.6f;
constexpr float kCrop = 0.8f;

template <typename Model>
Model RandomModel(std::mt19937* random, float spread) {
  std::uniform_real_distribution<float> value(-spread, spread);
  std::array<float, 6> parameters;
  for (float& p : parameters) p = value(*random);
  Model model = ModelAdapter<Model>::FromFloatPointer(parameters.data(), true);
  return model;
}

template <typename PathModel>
void ExpectLinearisationMatchesComposition() {
  using CameraModel = typename PathModelTraits<PathModel>::CameraModel;
  constexpr int P = PathModelTraits<PathModel>::kNumParams;
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    const CameraModel m = RandomModel<CameraModel>(&random, 0.3f);
    const PathModel x = RandomModel<PathModel>(&random, 0.3f);
    for (bool camera_after : {true, false}) {
      const CameraModel composed = camera_after
                                       ? ModelAdapter<CameraModel>::Compose(m, PathToCamera(x))
                                       : ModelAdapter<CameraModel>::Compose(PathToCamera(x), m);
      const LinearComposition linear = LinearizeComposition<PathModel>(m, camera_after);
      for (int r = 0; r < P; ++r) {
        float value = linear.offset[r];
        for (int k = 0; k < P; ++k) {
          value += linear.matrix[r * P + k] * ModelAdapter<PathModel>::GetParameter(x, k);
        }
        EXPECT_NEAR(value, ModelAdapter<CameraModel>::GetParameter(composed, r), 1e-5)
            << P << " " << camera_after << " " << r;
      }
    }
  }
}

TEST(OptimalPath, LinearisationEqualsComposition) {
  ExpectLinearisationMatchesComposition<TranslationModel>();
  ExpectLinearisationMatchesComposition<LinearSimilarityModel>();
  ExpectLinearisationMatchesComposition<AffineModel>();
}

// How far the stabilised view still moves from frame a - 1 to frame a: M_a o X_a against X_{a-1},
// at the corners of the crop window.
template <typename PathModel>
float RemainingMotion(const OptimalPathParams<PathModel>& params, int a) {
  using Camera = ModelAdapter<typename PathModelTraits<PathModel>::CameraModel>;
  const auto now = Camera::Compose(params.models[a], PathToCamera(params.optimal_path[a]));
  const auto before = PathToCamera(params.optimal_path[a - 1]);
  float largest = 0;
  for (Vector2f corner : {Vector2f{0.08f, 0.06f}, Vector2f{0.72f, 0.54f}}) {
    largest = std::max(
        largest,
        (Camera::TransformPoint(now, corner) - Camera::TransformPoint(before, corner)).Norm());
  }
  return largest;
}

template <typename PathModel>
OptimalPathParams<PathModel> Jittery(int num_frames, float amplitude, int seed) {
  using CameraModel = typename PathModelTraits<PathModel>::CameraModel;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-amplitude, amplitude);
  OptimalPathParams<PathModel> params;
  for (int i = 0; i < num_frames; ++i) {
    CameraModel model;
    model.set_dx(jitter(random));
    model.set_dy(jitter(random));
    params.models.push_back(model);
    params.model_type.push_back(0);
  }
  return params;
}

template <typename PathModel>
void ExpectJitterIsAbsorbed() {
  OptimalPathParams<PathModel> params = Jittery<PathModel>(30, 0.01f, 3);
  ASSERT_TRUE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, kCrop,
                                          kCrop, &params));
  ASSERT_EQ(params.optimal_path.size(), 30u);
  for (int a = 1; a < 30; ++a) {
    EXPECT_LT(RemainingMotion(params, a), 1e-3)
        << PathModelTraits<PathModel>::kNumParams << " " << a;
  }
}

TEST(OptimalPath, JitterWithinTheSlackLeavesAlmostNoMotion) {
  ExpectJitterIsAbsorbed<TranslationModel>();
  ExpectJitterIsAbsorbed<LinearSimilarityModel>();
  ExpectJitterIsAbsorbed<AffineModel>();
}

template <typename PathModel>
void ExpectCornersStayInside(int seed) {
  using CameraModel = typename PathModelTraits<PathModel>::CameraModel;
  using Camera = ModelAdapter<CameraModel>;
  // A camera that pans, zooms and rolls far beyond the crop's slack.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> step(-0.04f, 0.04f);
  OptimalPathParams<PathModel> params;
  for (int i = 0; i < 40; ++i) {
    const float angle = step(random) * 0.5f;
    const float scale = 1 + step(random) * 0.3f;
    CameraModel model = Camera::FromFloatPointer(std::array<float, 6>{}.data(), true);
    model.set_dx(step(random) + 0.01f);
    model.set_dy(step(random));
    model.set_a(scale * std::cos(angle));
    model.set_b(scale * std::sin(angle));
    if constexpr (std::is_same_v<CameraModel, AffineModel>) {
      model.set_b(-scale * std::sin(angle));
      model.set_c(scale * std::sin(angle));
      model.set_d(scale * std::cos(angle));
    }
    params.models.push_back(model);
    params.model_type.push_back(0);
  }
  OptimalSpaceTimePathOptions options;
  ASSERT_TRUE(ComputeOptimalSpaceTimePath(options, kWidth, kHeight, kCrop, kCrop, &params));
  const float x0 = kWidth * (1 - kCrop) / 2, x1 = kWidth - x0;
  const float y0 = kHeight * (1 - kCrop) / 2, y1 = kHeight - y0;
  const float slack = 1e-4f;
  for (const PathModel& crop : params.optimal_path) {
    for (Vector2f corner :
         {Vector2f{x0, y0}, Vector2f{x0, y1}, Vector2f{x1, y0}, Vector2f{x1, y1}}) {
      const Vector2f p = Camera::TransformPoint(PathToCamera(crop), corner);
      EXPECT_GE(p.x, -slack);
      EXPECT_LE(p.x, kWidth + slack);
      EXPECT_GE(p.y, -slack);
      EXPECT_LE(p.y, kHeight + slack);
    }
  }
}

TEST(OptimalPath, UnderAnyMotionTheCropCornersStayInsideTheFrame) {
  for (int seed = 1; seed <= 3; ++seed) {
    ExpectCornersStayInside<TranslationModel>(seed);
    ExpectCornersStayInside<LinearSimilarityModel>(seed);
    ExpectCornersStayInside<AffineModel>(seed);
  }
}

TEST(OptimalPath, ALoopCloses) {
  // A camera that circles further than the crop's slack and comes back: the view must follow it,
  // and with the loop closed it moves no more from the last frame to the first than between any
  // other two.
  OptimalPathParams<LinearSimilarityModel> params;
  for (int i = 0; i < 24; ++i) {
    LinearSimilarityModel model;
    model.set_dx(0.05f * std::cos(2 * M_PI * i / 24));
    model.set_dy(0.04f * std::sin(2 * M_PI * i / 24));
    params.models.push_back(model);
    params.model_type.push_back(0);
  }
  const auto seam_and_steps = [](OptimalPathParams<LinearSimilarityModel> solved) {
    float largest_step = 0;
    for (int a = 1; a < 24; ++a) largest_step = std::max(largest_step, RemainingMotion(solved, a));
    std::rotate(solved.models.begin(), solved.models.begin() + 1, solved.models.end());
    std::rotate(solved.optimal_path.begin(), solved.optimal_path.begin() + 1,
                solved.optimal_path.end());
    return std::pair{RemainingMotion(solved, 23), largest_step};
  };

  OptimalPathParams<LinearSimilarityModel> open = params;
  ASSERT_TRUE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, kCrop,
                                          kCrop, &open));
  const auto [open_seam, open_step] = seam_and_steps(open);
  EXPECT_GT(open_seam, 2 * open_step);

  // The first frame is invalid and also asked to be centred: its centre objective comes once.
  params.model_type[0] = CameraMotion::INVALID;
  params.centered_frames = {0};
  OptimalSpaceTimePathOptions options;
  options.set_close_loop(true);
  ASSERT_TRUE(ComputeOptimalSpaceTimePath(options, kWidth, kHeight, kCrop, kCrop, &params));
  const auto [seam, step] = seam_and_steps(params);
  EXPECT_LE(seam, step + 1e-4) << seam << " " << step << " " << open_seam;
}

TEST(OptimalPath, ReportsWhatItCannotSolve) {
  OptimalPathParams<LinearSimilarityModel> params = Jittery<LinearSimilarityModel>(5, 0.01f, 1);
  OptimalSpaceTimePathOptions options;
  options.mutable_path_solver_options()->set_solver_type(PathSolverOptions::L2_LS);
  EXPECT_DEATH(ComputeOptimalSpaceTimePath(options, kWidth, kHeight, kCrop, kCrop, &params),
               "L2_LS not supported on mobile.");

  // A crop twice the frame cannot be kept inside it, even shrunk as far as the bounds allow.
  std::string log = Logged([&] {
    EXPECT_FALSE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, 2.0f,
                                             2.0f, &params));
  });
  EXPECT_THAT(log, ::testing::HasSubstr("Could not solve for optimal path"));
  ASSERT_EQ(params.optimal_path.size(), 5u);
  EXPECT_EQ(params.optimal_path[3].a(), 1);

  OptimalPathParams<LinearSimilarityModel> covered = Jittery<LinearSimilarityModel>(0, 0, 1);
  covered.constraint_crops.resize(2);
  covered.constraint_motions.resize(2);
  log = Logged([&] {
    EXPECT_TRUE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, kCrop,
                                            kCrop, &covered));
  });
  EXPECT_THAT(log, ::testing::HasSubstr("No new models to stabilize."));
  EXPECT_TRUE(covered.optimal_path.empty());
}

TEST(OptimalPath, ContinuesTheFixedPathOfThePreviousClip) {
  OptimalPathParams<LinearSimilarityModel> params = Jittery<LinearSimilarityModel>(10, 0.01f, 5);
  const LinearSimilarityModel fixed = LinearSimilarityAdapter::FromParameters(0.02f, -0.01f, 1, 0);
  params.constraint_crops = {fixed, fixed};
  params.constraint_motions = {LinearSimilarityModel(), LinearSimilarityModel()};
  ASSERT_TRUE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, kCrop,
                                          kCrop, &params));
  ASSERT_EQ(params.optimal_path.size(), 10u);
  // The first new frame follows on from the fixed crop.
  const LinearSimilarityModel first =
      LinearSimilarityAdapter::Compose(params.models[0], params.optimal_path[0]);
  EXPECT_NEAR(first.dx(), fixed.dx(), 1e-3);
  EXPECT_NEAR(first.dy(), fixed.dy(), 1e-3);
}

TEST(OptimalPath, ReducedFrameRatePathsMeetTheSolvedOnesAtBlockEnds) {
  OptimalPathParams<LinearSimilarityModel> params;
  for (int i = 0; i < 31; ++i) {
    LinearSimilarityModel model;
    model.set_dx(0.004f + 0.003f * std::sin(i * 0.7f));
    model.set_dy(0.002f * std::cos(i * 1.3f));
    params.models.push_back(model);
    params.model_type.push_back(0);
  }
  OptimalPathParams<LinearSimilarityModel> reduced = params;
  OptimalSpaceTimePathOptions options;
  options.set_downsampling_factor(3);
  const std::string log = Logged([&] {
    ASSERT_TRUE(ComputeOptimalSpaceTimePath(options, kWidth, kHeight, kCrop, kCrop, &reduced));
  });
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("failed:")));
  ASSERT_EQ(reduced.optimal_path.size(), 31u);
  ASSERT_TRUE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, kCrop,
                                          kCrop, &params));
  for (int a = 1; a < 31; ++a) EXPECT_LT(RemainingMotion(reduced, a), 0.01f) << a;
}

TEST(OptimalPath, SamplingKeepsBlockEndsAndWorstTypes) {
  std::vector<int> seven{0, 1, 2, 3, 4, 5, 6};
  std::vector<int> kept;
  SubsampleModels(seven, 3, &kept);
  EXPECT_THAT(kept, ::testing::ElementsAre(2, 5, 6));

  std::vector<TranslationModel> shifts;
  for (int i = 0; i < 7; ++i) shifts.push_back(TranslationAdapter::FromParameters(i, 0));
  const std::vector<int> types{0, 4, 1, -2, -1, -3, 3};
  std::vector<TranslationModel> blocks;
  std::vector<int> block_types;
  DownsampleModels(shifts, &types, 3, &blocks, &block_types);
  EXPECT_THAT(block_types, ::testing::ElementsAre(4, 0, 3));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].dx(), 3);
  EXPECT_EQ(blocks[1].dx(), 12);
  EXPECT_EQ(blocks[2].dx(), 6);
}

TEST(OptimalPath, RestrictionsBoundThePathAndStack) {
  OptimalPathParams<TranslationModel> params = Jittery<TranslationModel>(6, 0.02f, 9);
  params.restrictions.resize(6);
  // On frame 3: dx within [0.01, 0.05] and within [-0.1, 0.02]; a parameter out of range and a
  // negative one change nothing.
  for (const auto& [lower, upper] : {std::pair{0.01f, 0.05f}, {-0.1f, 0.02f}}) {
    PathRestriction* r = params.restrictions[3].add_restriction();
    r->set_parameter(0);
    r->set_lower_bound(lower);
    r->set_upper_bound(upper);
  }
  params.restrictions[2].add_restriction()->set_parameter(4);
  params.restrictions[2].add_restriction()->set_parameter(-1);
  PathRestriction* velocity = params.restrictions[0].add_restriction();
  velocity->set_type(PathRestriction::RESTRICT_VELOCITY);
  const std::string log = Logged([&] {
    ASSERT_TRUE(ComputeOptimalSpaceTimePath(OptimalSpaceTimePathOptions(), kWidth, kHeight, kCrop,
                                            kCrop, &params));
  });
  EXPECT_THAT(log, ::testing::HasSubstr("Ignoring velocity constraint for frame 0"));
  EXPECT_GE(params.optimal_path[3].dx(), 0.01f - 1e-5);
  EXPECT_LE(params.optimal_path[3].dx(), 0.02f + 1e-5);
}

TEST(OptimalPath, RetargetingFollowsSalientPoints) {
  // No camera motion; a salient point on the right third of the frame pulls the window there.
  OptimalPathParams<LinearSimilarityModel> params;
  for (int i = 0; i < 8; ++i) {
    params.models.emplace_back();
    params.model_type.push_back(0);
    SalientPointFrame frame;
    SalientPoint* point = frame.add_point();
    point->set_norm_point_x(0.85f);
    point->set_norm_point_y(0.5f);
    point->set_left(0.1f);
    point->set_right(0.1f);
    point->set_top(0.1f);
    point->set_bottom(0.1f);
    params.saliency_points.push_back(frame);
  }
  ASSERT_TRUE(ComputeOptimalRetargetingPath(OptimalSpaceTimePathOptions(), kWidth, kHeight, 0.5f, 1,
                                            &params));
  ASSERT_EQ(params.optimal_path.size(), 8u);
  // The crop transform maps the centred window onto the part of the frame it shows.
  const Vector2f centre =
      LinearSimilarityAdapter::TransformPoint(params.optimal_path[7], {kWidth / 2, kHeight / 2});
  EXPECT_GT(centre.x, kWidth / 2 + 0.05f);
}

}  // namespace
}  // namespace video::stabilization
