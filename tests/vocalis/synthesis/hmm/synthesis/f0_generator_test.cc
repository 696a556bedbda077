#include "vocalis/synthesis/hmm/synthesis/f0_generator.h"

#include <cmath>

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "vocalis/synthesis/hmm/setup/model_setup.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

constexpr int kModelFrames = 30;  // Three states of ten frames.

// Every frame voiced, log F0 at `lf0`, one model of 30 frames per item.
struct Contour {
  Contour(const std::string& utterance_text, float lf0) {
    utterance = test_support::MakeUtterance(utterance_text);
    const int items = utterance->specifications().Length();
    for (int i = 0; i < items; ++i) {
      auto model = std::make_unique<Model>(3, &control);
      for (int s = 0; s < 3; ++s) model->state(s).duration = kModelFrames / 3;
      float carry = 0;
      model->SetDurations(kModelFrames, 0, nullptr, &carry);
      models.models.push_back(std::move(model));
    }
    frames = items * kModelFrames;
    voiced = BitVector(frames, true);
    values.assign(frames, lf0);
    lf0_stream.static_dim = 1;
    lf0_stream.frames = frames;
    lf0_stream.par = values.data();
  }

  F0Input Input() const {
    return {&control, utterance.get(), &models, &lf0_stream, false, &voiced, frames};
  }

  SynthesisControlParams control;
  std::unique_ptr<LinguisticUtterance> utterance;
  ModelList models;
  BitVector voiced;
  std::vector<float> values;
  MlParameterStream lf0_stream;
  int frames;
};

// Copy-prosody options; the map lives until the next call.
const TreeMap* Options(const std::string& text) {
  static TreeMap options;
  options = TreeMap();
  EXPECT_TRUE(TreeMap::ParseDefinitions("copycat true ; " + text, &options));
  return &options;
}

TEST(F0GeneratorTest, TheModelContourIsScaledAndShifted) {
  Contour contour("a: a", std::log(100.0f));
  contour.control.multiply_f0 = 2;
  contour.control.add_f0 = 10;
  contour.voiced.Set(3, false);
  contour.values.pop_back();  // A row per voiced frame.
  std::vector<float> f0;
  ASSERT_TRUE(GenerateF0(contour.Input(), nullptr, &f0));
  ASSERT_EQ(f0.size(), size_t{kModelFrames});
  EXPECT_NEAR(f0[0], 210, 1e-3);
  EXPECT_EQ(f0[3], 0);
  EXPECT_NEAR(f0[29], 210, 1e-3);
}

TEST(F0GeneratorTest, CopyProsodyBlendsTheItemsTargetsWithTheModel) {
  Contour contour("a: a", std::log(100.0f));
  TreeMap* uf = contour.utterance->specifications().head()->features().GetOrCreateSubMap("uf");
  // The first and last targets and a mid target below 50 Hz, which counts as none.
  uf->SetFloat("val_f0_first", 200);
  uf->SetFloat("val_f0_mid", 30);
  uf->SetFloat("val_f0_last", 200);
  contour.models.models[0]->set_copycat_mode(kMorphF0);
  std::vector<float> f0;
  // Both weights 0: the model's contour.
  ASSERT_TRUE(GenerateF0(contour.Input(), Options("f0_alpha_e 0.0 ; f0_alpha_m 0.0 ;"), &f0));
  for (float value : f0) EXPECT_NEAR(value, 100, 1e-3);
  // Both 1: the targets (200 Hz throughout), but nothing within 35 ms (7 frames) of either end,
  // where the target is 0, which pulls the mean down.
  ASSERT_TRUE(GenerateF0(contour.Input(), Options(""), &f0));
  const float target_mean = 200.0f * (kModelFrames - 7 - 6) / kModelFrames;
  EXPECT_NEAR(f0[15], 200, 1e-2);
  EXPECT_EQ(f0[6], 0);
  EXPECT_NEAR(f0[7], 200, 1e-2);
  EXPECT_NEAR(f0[23], 200, 1e-2);  // T - m = 23 still counts.
  EXPECT_EQ(f0[24], 0);
  EXPECT_GT(target_mean, 50);
  // The model level half way to the target's, the model's own deviations (none).
  ASSERT_TRUE(GenerateF0(contour.Input(), Options("f0_alpha_e 0.0 ; f0_alpha_m 0.5 ;"), &f0));
  EXPECT_NEAR(f0[15], 100 + 0.5 * (target_mean - 100), 1e-2);

  EngineLogCapture log;
  EXPECT_FALSE(GenerateF0(contour.Input(), Options("f0_alpha_m 1.5 ;"), &f0));
  EXPECT_THAT(log.Take(), HasSubstr("Incorrect values of '0 <= alpha <= 1'"));
}

TEST(F0GeneratorTest, EmphasisOnlyRaisesF0) {
  for (const float factor : {0.8f, 1.5f}) {
    Contour contour("a: a, b: b, c: c", std::log(100.0f));
    LinguisticItem* middle = contour.utterance->specifications().head()->next();
    TreeMap* emphasis = middle->features().GetOrCreateSubMap("uf")->GetOrCreateSubMap("f0emph");
    emphasis->SetFloat("factor", factor);
    std::vector<float> f0(contour.frames, 100);
    ApplyF0Emphasis(contour.Input(), &f0);
    // The factor peaks at the middle item's centre, frame 45, and falls to 1 at the neighbours'.
    EXPECT_NEAR(f0[45], 100 * std::max(factor, 1.0f), 1e-3);
    EXPECT_NEAR(f0[15], 100, 1e-3);
    EXPECT_NEAR(f0[30], 100 * std::max(1.0f, 1 + (factor - 1) / 2), 1e-3);
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
