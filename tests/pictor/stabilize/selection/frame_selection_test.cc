// Frame selection against exhaustive search, the worked examples of its costs, and the registries.

#include "pictor/stabilize/selection/frame_selection.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <functional>
#include <random>

#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/path/warp_points.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Costs from tables, with no path state: what exhaustive search can check.
class TableInput : public FrameSelectionInput {
 public:
  TableInput(std::vector<float> unary, std::function<float(int, int)> pairwise)
      : unary_(std::move(unary)), pairwise_(std::move(pairwise)) {}
  bool AddData(const std::vector<morvane::Packet>&) override { return true; }
  int NumFrames() const override { return static_cast<int>(unary_.size()); }
  float UnaryCost(int frame) const override { return unary_[frame]; }
  float PairwiseCost(int a, int b) const override { return pairwise_(a, b); }

 private:
  std::vector<float> unary_;
  std::function<float(int, int)> pairwise_;
};

FrameSelectionCriterion Criterion(int sampling_rate, int bandwidth, int search_radius) {
  FrameSelectionCriterion criterion;
  criterion.set_sampling_rate(sampling_rate);
  criterion.set_bandwidth(bandwidth);
  criterion.set_search_radius(search_radius);
  return criterion;
}

struct Selection {
  util::Status status;
  std::vector<int> frames;
  float cost = -1;
};

Selection Select(const FrameSelectionCriterion& criterion,
                 std::vector<std::unique_ptr<TableInput>> inputs, std::vector<float> weights) {
  FrameSelectionOptions options;
  *options.add_criteria() = criterion;
  FrameSelection selection(options);
  const int num_frames = inputs[0]->NumFrames();
  for (size_t i = 0; i < inputs.size(); ++i) {
    selection.AddInput("input" + std::to_string(i), weights[i], std::move(inputs[i]));
  }
  for (int f = 0; f < num_frames; ++f) selection.AddTimestamp(f * 10, {});
  FrameSelectionResults results;
  Selection out;
  out.status = selection.GetResults(0, &results, &out.cost);
  for (const auto& result : results) {
    EXPECT_EQ(result->timestamp_usec(), result->frame_idx() * 10);
    out.frames.push_back(result->frame_idx());
  }
  return out;
}

// The cheapest admissible path over every slot, by trying them all.
float ExhaustiveCost(const FrameSelectionCriterion& c, int num_frames,
                     const std::function<float(int)>& unary,
                     const std::function<float(int, int)>& pairwise) {
  FrameSelectionSolution solution;
  solution.bandwidth = c.bandwidth();
  solution.sampling_rate = c.sampling_rate();
  const int num_slots = std::max(1, num_frames / c.sampling_rate());
  float best = FLT_MAX;
  std::function<void(int, int, float)> extend = [&](int slot, int previous, float cost) {
    if (slot == num_slots) {
      best = std::min(best, cost);
      return;
    }
    const int start = solution.SlotStart(slot);
    for (int f = start; f < start + c.bandwidth() && f < num_frames; ++f) {
      if (slot == 0) {
        extend(1, f, unary(f));
        continue;
      }
      const int distance = f - previous;
      if (distance < 1 || std::abs(distance - c.sampling_rate()) > c.search_radius()) continue;
      extend(slot + 1, f, cost + unary(f) + pairwise(previous, f));
    }
  };
  extend(0, -1, 0);
  return best;
}

TEST(FrameSelection, FindsTheCheapestPathThatExhaustiveSearchFinds) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(0, 4);
  const FrameSelectionCriterion criteria[] = {Criterion(1, 4, 0), Criterion(2, 6, 1),
                                              Criterion(3, 8, 1), Criterion(2, 3, 2),
                                              Criterion(1, 30, 0)};
  for (const auto& criterion : criteria) {
    for (int trial = 0; trial < 6; ++trial) {
      const int num_frames = 3 + trial * 2;
      std::vector<float> unary[2];
      std::vector<std::vector<float>> pairwise(num_frames, std::vector<float>(num_frames));
      for (auto& table : unary) {
        for (int f = 0; f < num_frames; ++f) table.push_back(uniform(random));
      }
      for (auto& row : pairwise) {
        for (float& cost : row) cost = uniform(random);
      }
      const auto pair = [pairwise](int a, int b) { return pairwise[a][b]; };
      const auto zero = [](int, int) { return 0.0f; };
      std::vector<std::unique_ptr<TableInput>> inputs;
      inputs.push_back(std::make_unique<TableInput>(unary[0], pair));
      inputs.push_back(std::make_unique<TableInput>(unary[1], zero));
      const float weights[] = {1.0f, 0.5f};
      const auto total_unary = [&](int f) { return unary[0][f] + weights[1] * unary[1][f]; };
      const float expected = ExhaustiveCost(criterion, num_frames, total_unary, pair);

      const Selection got = Select(criterion, std::move(inputs), {weights[0], weights[1]});
      SCOPED_TRACE(criterion.ShortDebugString() + " frames " + std::to_string(num_frames));
      if (expected == FLT_MAX) {
        EXPECT_EQ(got.status.code(), util::error::ABORTED);
        EXPECT_TRUE(got.frames.empty());
        continue;
      }
      ASSERT_TRUE(got.status.ok()) << got.status.message();
      EXPECT_NEAR(got.cost, expected, 1e-4);
      // The traced path is admissible and costs what was reported.
      float path_cost = total_unary(got.frames[0]);
      for (size_t k = 1; k < got.frames.size(); ++k) {
        const int distance = got.frames[k] - got.frames[k - 1];
        EXPECT_GE(distance, 1);
        EXPECT_LE(std::abs(distance - criterion.sampling_rate()), criterion.search_radius());
        path_cost += total_unary(got.frames[k]) + pair(got.frames[k - 1], got.frames[k]);
      }
      EXPECT_NEAR(path_cost, got.cost, 1e-4);
    }
  }
}

TEST(FrameSelection, WorkedExampleOfThreeFrames) {
  std::vector<std::unique_ptr<TableInput>> inputs;
  inputs.push_back(
      std::make_unique<TableInput>(std::vector<float>{0, 1, 0}, [](int, int) { return 0.0f; }));
  const Selection got = Select(Criterion(1, 4, 0), std::move(inputs), {1});
  ASSERT_TRUE(got.status.ok());
  EXPECT_THAT(got.frames, ElementsAre(0, 1, 2));
  EXPECT_EQ(got.cost, 1);
}

TEST(FrameSelection, FewerFramesThanTheSamplingRateGiveTheBestSingleFrame) {
  std::vector<std::unique_ptr<TableInput>> inputs;
  inputs.push_back(
      std::make_unique<TableInput>(std::vector<float>{3, 1, 2}, [](int, int) { return 0.0f; }));
  const Selection got = Select(Criterion(5, 50, 1), std::move(inputs), {1});
  EXPECT_THAT(got.frames, ElementsAre(1));
  EXPECT_EQ(got.cost, 1);
}

TEST(FrameSelection, MisuseIsFatal) {
  FrameSelectionOptions options;
  EXPECT_DEATH(FrameSelection{options}, "num_criteria_ > 0");
  options.add_criteria()->mutable_solution_evaluator()->set_class_name("NoSuchEvaluator");
  EXPECT_DEATH(FrameSelection{options},
               "Class NoSuchEvaluator unknown. Check spelling and verify that linking was done "
               "with whole_archive = 1");
  options.mutable_criteria(0)->mutable_solution_evaluator()->clear_class_name();
  options.mutable_criteria(0)->set_sampling_rate(1);
  FrameSelection selection(options);
  selection.AddInput("a", 1, std::make_unique<FrameSimilarityInput>());
  // Both map checks are logged under the map utilities' source.
  EXPECT_DEATH(selection.AddInput("a", 1, std::make_unique<RegionFlowInput>()),
               " map_util:[0-9]+ " + Quoted("Check failed: res.second duplicate key: a"));
  EXPECT_DEATH(
      selection.AddTimestamp(0, {{"b", {}}}),
      " map_util:[0-9]+ " + Quoted("Check failed: it != collection.end() Map key not found: b"));
  selection.AddTimestamp(5, {});
  EXPECT_DEATH(selection.AddTimestamp(5, {}), "timestamp_usec > timestamps_usec_.back()");
}

// Slot costs with the increases and ratios that FrameSelection gives them.
std::vector<SlotCost> SlotCosts(const std::vector<float>& costs) {
  std::vector<SlotCost> slots;
  for (size_t k = 0; k < costs.size(); ++k) {
    SlotCost slot;
    slot.cost = costs[k];
    if (k > 0) {
      slot.cost_increase = costs[k] - costs[k - 1];
      slot.cost_ratio = std::max(1.0f, costs[k] / std::max(costs[k - 1], 0.1f));
    }
    slots.push_back(slot);
  }
  return slots;
}

FrameSelectionCriterion ShortClipCriterion(float tail_fraction) {
  FrameSelectionCriterion criterion;
  criterion.mutable_solution_evaluator()->set_class_name("ShortClipSolutionEvaluator");
  auto* options = criterion.mutable_solution_evaluator()->mutable_options()->MutableExtension(
      ShortClipSolutionEvaluatorOptions::ext);
  options->set_tail_fraction(tail_fraction);
  options->set_median_score_step(5);
  options->set_absolute_bound(10);
  options->set_num_bound_levels(2);
  options->set_max_backtrack_steps(3);
  return criterion;
}

int EvaluateShortClip(const FrameSelectionCriterion& criterion, const std::vector<float>& costs) {
  auto evaluator =
      FrameSelectionSolutionEvaluatorRegisterer::Create("ShortClipSolutionEvaluator", criterion);
  FrameSelectionSolution solution;
  solution.backpointers = cvx::Mat::zeros(static_cast<int>(costs.size()), 1, CV_32S);
  return evaluator->Evaluate(SlotCosts(costs), solution);
}

TEST(SolutionEvaluators, ShortClipsEndWhereTheirCostsGrow) {
  const struct {
    std::vector<float> costs;
    int last_slot;
  } cases[] = {
      // Median 4: bound 10, forward to slot 2, back over the two rises of 2 to slot 0.
      {{0, 2, 4, 12, 15}, 0},
      // Median 7: the second level, bound 20; the rises of 0.5 are no jumps.
      {{6, 6.5f, 7, 7.5f, 30}, 3},
      // Median 12, above both levels: cut before the first ratio of 2.4.
      {{12, 12, 13, 40, 41}, 2},
      {{3}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvaluateShortClip(ShortClipCriterion(1.0f), c.costs), c.last_slot)
        << ::testing::PrintToString(c.costs);
  }
}

TEST(SolutionEvaluators, DefaultsSearchOnlyTheLastSlot) {
  FrameSelectionCriterion criterion;
  criterion.mutable_solution_evaluator()->mutable_options()->MutableExtension(
      ShortClipSolutionEvaluatorOptions::ext);
  EXPECT_EQ(EvaluateShortClip(criterion, {0, 0, 0.5f}), 2);
  EXPECT_EQ(EvaluateShortClip(criterion, {0, 0, 1}), 1);
  // Without its options the evaluator keeps every slot.
  const std::string log = Logged([] {
    EXPECT_EQ(EvaluateShortClip(FrameSelectionCriterion(), {0, 50, 100}), 2);
  });
  EXPECT_THAT(log, HasSubstr("Incorrectly specified option for short clips."));
  auto keep_all = FrameSelectionSolutionEvaluatorRegisterer::Create(
      "FrameSelectionSolutionEvaluator", FrameSelectionCriterion());
  FrameSelectionSolution solution;
  solution.backpointers = cvx::Mat::zeros(4, 1, CV_32S);
  EXPECT_EQ(keep_all->Evaluate(SlotCosts({0, 50, 100, 200}), solution), 3);
}

class Marker {
 public:
  virtual ~Marker() = default;
  virtual int Mark() const = 0;
};
template <int N>
class NumberedMarker : public Marker {
 public:
  int Mark() const override { return N; }
};
using MarkerRegistry = Registry<Marker>;

TEST(Registry, KeepsTheFirstRegistrationOfANameFromOneFile) {
  MarkerRegistry::Register("One", "a.cc", [] { return std::make_unique<NumberedMarker<1>>(); });
  MarkerRegistry::Register("One", "a.cc", [] { return std::make_unique<NumberedMarker<2>>(); });
  EXPECT_EQ(MarkerRegistry::Create("One")->Mark(), 1);
  EXPECT_FALSE(MarkerRegistry::IsValidName("Two"));
  EXPECT_DEATH(MarkerRegistry::Register("One", "b.cc", nullptr), "defined in different files");
  EXPECT_DEATH(MarkerRegistry::Create("Two"),
               "\"Two\" hasn't been defined; maybe you forgot to link the library containing this "
               "class, or build rule of the library is missing \"whole_archive = 1\"");
  for (const char* name :
       {"CameraMotionInput", "FrameSimilarityInput", "RegionFlowInput", "SaliencyMaskInput"}) {
    EXPECT_NE(FrameSelectionInputRegisterer::Create(name), nullptr) << name;
  }
}

// Each class is recorded with its own source: registering it again from there is ignored, from
// anywhere else fatal.
TEST(Registry, RecordsEachClassWithItsSource) {
  const std::string folder = "video/content_analysis/motion_stabilization/frame_selection/";
  const struct {
    const char* name;
    const char* source;
  } kInputs[] = {{"CameraMotionInput", "camera_motion_input"},
                 {"FrameSimilarityInput", "frame_similarity_input"},
                 {"RegionFlowInput", "region_flow_input"},
                 {"SaliencyMaskInput", "saliency_mask_input"}},
    kEvaluators[] = {{"ShortClipSolutionEvaluator", "short_clip_solution_evaluator"},
                     {"FrameSelectionSolutionEvaluator", "frame_selection_solution_evaluator"}};
  for (const auto& [name, source] : kInputs) {
    const std::string file = folder + source;
    EXPECT_EQ(FrameSelectionInputRegisterer::Register(name, file, nullptr), name);
    EXPECT_DEATH(FrameSelectionInputRegisterer::Register(name, file + ".cc", nullptr),
                 "defined in different files")
        << name;
  }
  for (const auto& [name, source] : kEvaluators) {
    const std::string file = folder + source;
    EXPECT_EQ(FrameSelectionSolutionEvaluatorRegisterer::Register(name, file, nullptr), name);
    EXPECT_DEATH(FrameSelectionSolutionEvaluatorRegisterer::Register(name, file + ".cc", nullptr),
                 "defined in different files")
        << name;
  }
  // The first factories stay.
  EXPECT_NE(FrameSelectionInputRegisterer::Create("RegionFlowInput"), nullptr);
  EXPECT_NE(FrameSelectionSolutionEvaluatorRegisterer::Create("ShortClipSolutionEvaluator",
                                                              FrameSelectionCriterion()),
            nullptr);
}

// Inputs over camera motions of a 640 x 480 frame.
CameraMotion Translation(float dx, float dy, CameraMotion::Type type = CameraMotion::VALID) {
  CameraMotion motion;
  motion.set_frame_width(640);
  motion.set_frame_height(480);
  motion.set_type(type);
  *motion.mutable_translation() = TranslationAdapter::FromParameters(dx, dy);
  *motion.mutable_linear_similarity() = LinearSimilarityAdapter::FromParameters(dx, dy, 1, 0);
  *motion.mutable_homography() = HomographyAdapter::From(motion.linear_similarity());
  return motion;
}

std::vector<morvane::Packet> SimilarityData(const CameraMotion& motion) {
  return {morvane::Adopt(std::make_unique<RegionFlowFeatureList>()),
          morvane::Adopt(std::make_unique<CameraMotion>(motion))};
}

TEST(FrameSelectionInputs, FrameSimilarityCostsTheGrowthOfTheDrift) {
  FrameSimilarityInput input;
  // A tenth of the 800-pixel diagonal, in two steps.
  EXPECT_TRUE(input.AddData(SimilarityData(Translation(0, 0))));
  EXPECT_TRUE(input.AddData(SimilarityData(Translation(48, 0))));
  EXPECT_TRUE(input.AddData(SimilarityData(Translation(32, 0))));
  input.CommitTransition(-1, 0);
  input.AdvanceSlot();
  EXPECT_NEAR(input.PairwiseCost(0, 2), 25, 1e-3);
  input.CommitTransition(0, 1);
  input.AdvanceSlot();
  // From frame 1, whose path has drifted 0.06 already, going on to 0.1 costs the growth.
  EXPECT_NEAR(input.PairwiseCost(1, 2), (0.01f - 0.0036f) * 2500, 1e-2);

  const std::string log = Logged(
      [&] { EXPECT_FALSE(input.AddData({morvane::Adopt(std::make_unique<CameraMotion>())})); });
  EXPECT_THAT(log, HasSubstr("Passed data is not of type {RegionFlowFeatureList, CameraMotion}"));
  EXPECT_EQ(input.NumFrames(), 3);
}

// The mean displacement is one division of the weighted sum by the total weight, so a path's
// cost from a zero state is 2500 r^2 to the bit.
TEST(FrameSelectionInputs, FrameSimilarityDividesTheWeightedDisplacementOnce) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> shift(-60, 60), turn(-0.05f, 0.05f);
  for (int trial = 0; trial < 40; ++trial) {
    CameraMotion motion = Translation(0, 0);
    const LinearSimilarityModel model = LinearSimilarityAdapter::FromParameters(
        shift(random), shift(random), 1 + turn(random), turn(random));
    *motion.mutable_linear_similarity() = model;
    FrameSimilarityInput input;
    input.AddData(SimilarityData(Translation(0, 0)));
    input.AddData(SimilarityData(motion));
    input.CommitTransition(-1, 0);
    input.AdvanceSlot();

    Vector2f weighted_sum;
    float total_weight = 0;
    for (const Vector2f& point : *WarpPointsLUT::GetWarpPoints(640, 480, /*interior=*/true)) {
      const Vector2f d = LinearSimilarityAdapter::TransformPoint(model, point) - point;
      weighted_sum += d * d.Norm();
      total_weight += d.Norm();
    }
    const Vector2f drift = LinearSimilarityAdapter::TransformPoint(
        LinearSimilarityAdapter::ScaleByDiagonal(640, 480), weighted_sum / total_weight);
    EXPECT_EQ(input.PairwiseCost(0, 1), drift.Norm() * drift.Norm() * 2500) << trial;
  }
}

TEST(FrameSelectionInputs, FrameSimilarityShunsBadFramesOnlyInTheOuterThirds) {
  FrameSimilarityInput input;
  for (int f = 0; f < 9; ++f) {
    CameraMotion motion = Translation(0, 0, f % 2 ? CameraMotion::INVALID : CameraMotion::VALID);
    if (f == 4) motion.set_type(CameraMotion::UNSTABLE_SIM);
    if (f == 6) motion.set_type(CameraMotion::UNSTABLE);
    input.AddData(SimilarityData(motion));
  }
  std::vector<float> costs;
  for (int f = 0; f < 9; ++f) costs.push_back(input.UnaryCost(f));
  EXPECT_THAT(costs, ElementsAre(0, 100, 0, 0, 0.1f, 0, 0.5f, 100, 0));
}

TEST(FrameSelectionInputs, CameraMotionCostsTheSquaredGridError) {
  CameraMotionInput input;
  for (float dx : {0.0f, 3.0f, 4.0f}) {
    input.AddData({morvane::Adopt(std::make_unique<CameraMotion>(Translation(dx, 0)))});
  }
  EXPECT_NEAR(input.PairwiseCost(0, 2), 49, 1e-3);
  EXPECT_EQ(input.PairwiseCost(1, 1), 0);
  FrameSelectionSolution solution;
  solution.selected_frames = {0, 2};
  FrameSelectionResults results;
  results.push_back(std::make_unique<FrameSelectionResult>());
  results.push_back(std::make_unique<FrameSelectionResult>());
  input.AddResults(solution, &results);
  EXPECT_NEAR(results[1]->camera_motion().translation().dx(), 7, 1e-5);
}

TEST(FrameSelectionInputs, RegionFlowCountsLostTracksAndNeverAGain) {
  const auto list = [](std::vector<int> tracks) {
    auto features = std::make_unique<RegionFlowFeatureList>();
    features->set_long_tracks(true);
    for (int id : tracks) features->add_feature()->set_track_id(id);
    return morvane::Adopt(std::move(features));
  };
  RegionFlowInput input;
  input.AddData({list({1, 2, 3, 4})});
  input.AddData({list({1, 2, 3, 4, 5, 6})});
  input.AddData({list({1, 2, 5, 6})});
  input.AddData({list({1, 2, 3, 4, 5, 6})});
  // Frame 0 has 4 features, but all 6 of frame 3 are tracked from frame 1: nothing was lost.
  EXPECT_EQ(input.PairwiseCost(0, 3), 0);
  EXPECT_NEAR(input.PairwiseCost(0, 2), 0, 1e-6);
  EXPECT_NEAR(input.PairwiseCost(1, 2), 0.1 * 2 / 6, 1e-6);
}

// A misfit result list or a selection beyond an input's frames ends the process with a line
// under that input's own source.
TEST(FrameSelectionInputs, ResultChecksNameTheInputsOwnSource) {
  CameraMotionInput camera_motion;
  FrameSimilarityInput frame_similarity;
  RegionFlowInput region_flow;
  for (int i = 0; i < 2; ++i) {
    camera_motion.AddData({morvane::Adopt(std::make_unique<CameraMotion>(Translation(1, 0)))});
    frame_similarity.AddData(SimilarityData(Translation(1, 0)));
    region_flow.AddData({morvane::Adopt(std::make_unique<RegionFlowFeatureList>())});
  }
  const struct {
    const FrameSelectionInput* input;
    const char* source;
    const char* list;
  } kInputs[] = {{&camera_motion, "camera_motion_input", "camera_motions_"},
                 {&frame_similarity, "frame_similarity_input", "camera_motions_"},
                 {&region_flow, "region_flow_input", "region_flow_features_"}};
  for (const auto& [input, source, list] : kInputs) {
    const std::string line_start = " " + Quoted(source) + ":[0-9]+ ";
    FrameSelectionSolution solution;
    solution.selected_frames = {0, 1};
    FrameSelectionResults one;
    one.push_back(std::make_unique<FrameSelectionResult>());
    EXPECT_DEATH(
        input->AddResults(solution, &one),
        line_start + Quoted("Check failed: results->size() == solution.selected_frames.size() "))
        << source;
    solution.selected_frames = {0, 2};
    FrameSelectionResults two;
    two.push_back(std::make_unique<FrameSelectionResult>());
    two.push_back(std::make_unique<FrameSelectionResult>());
    EXPECT_DEATH(input->AddResults(solution, &two),
                 line_start + Quoted(std::string("Check failed: range_end < ") + list + ".size() "))
        << source;
  }
}

TEST(FrameSelectionInputs, SaliencyCostsTheSharedSalientArea) {
  const auto mask = [](int x0, int x1) {
    cv::Mat m = cv::Mat::zeros(10, 10, CV_8U);
    m.colRange(x0, x1).setTo(255);
    return morvane::Adopt(std::make_unique<cv::Mat>(m));
  };
  SaliencyMaskInput input;
  input.AddData({mask(0, 4)});
  input.AddData({mask(2, 6)});
  input.AddData({mask(0, 0)});
  EXPECT_EQ(input.PairwiseCost(0, 1), 20);
  EXPECT_EQ(input.PairwiseCost(0, 2), 0.2f * 100 * 255);
  input.CommitTransition(0, 1);
  input.AddData({mask(5, 8)});
  EXPECT_EQ(input.PairwiseCost(1, 3), 10);
}

}  // namespace
}  // namespace video::stabilization
