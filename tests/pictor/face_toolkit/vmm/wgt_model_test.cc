#include "pictor/face_toolkit/vmm/wgt_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/vmm/sim_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A cue that is a number; two of them are as similar as the product of their numbers.
class LevelCue : public evc_Cue {
  EBS_CLASS(LevelCue, evc_Cue);

 public:
  LevelCue() = default;
  explicit LevelCue(float level, float score = -1) : levelE(level), scoreE(score) {}
  float score() const override { return scoreE; }

  float levelE = 0;
  float scoreE = -1;
};

class LevelRelator : public evc_Relator {
  EBS_CLASS(LevelRelator, evc_Relator);

 public:
  LevelRelator() = default;
  float sim(const evc_Cue& a, const evc_Cue& b) const override {
    return ebs_checkedCast<LevelCue>(a).levelE * ebs_checkedCast<LevelCue>(b).levelE;
  }
};

// Maps every vector to the same number.
class ConstantMap : public ets_ScalarMap {
  EBS_CLASS(ConstantMap, ets_ScalarMap);

 public:
  ConstantMap() = default;
  explicit ConstantMap(float value) : valueE(value) {}
  float map(const ets_FloatVec&) const override { return valueE; }

  float valueE = 0;
};

// Passes scores above a threshold.
class AboveFilter : public ets_FlagOperator {
  EBS_CLASS(AboveFilter, ets_FlagOperator);

 public:
  AboveFilter() = default;
  bool map(float value) const override { return value > 0.5f; }
};

EBS_DEFINE_UNLISTED_CLASS(LevelCue);
EBS_DEFINE_UNLISTED_CLASS(LevelRelator);
EBS_DEFINE_UNLISTED_CLASS(ConstantMap);
EBS_DEFINE_UNLISTED_CLASS(AboveFilter);
void LevelCue::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::levelE);
  s.copied(&Self::scoreE);
}
void LevelRelator::describe(ebs_Schema<Self>&) {}
void ConstantMap::describe(ebs_Schema<Self>& s) { s.copied(&Self::valueE); }
void AboveFilter::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::Parse;
using test_support::TextOf;

vmm_WgtModel ModelOf(std::initializer_list<std::pair<float, double>> levelsAndWeights) {
  vmm_WgtModel model;
  char key[] = "a";
  for (const auto& [level, weight] : levelsAndWeights) {
    model.set(key, vmm_WgtCue(LevelCue(level), weight));
    ++key[0];
  }
  return model;
}

vmm_WgtModelManager Manager() {
  vmm_WgtModelManager manager;
  manager.setRelator(LevelRelator());
  return manager;
}

TEST(ModelSimMapTest, ShiftsByTheLogarithmOfTheSizeWithLinearEnds) {
  vmm_LogSizeSimMap flat;
  flat.aE = 0.1f;
  flat.bE = 0.05f;
  flat.tMinE = 0.2f;
  flat.tMaxE = 0.8f;
  EXPECT_NEAR(flat.map(0.5, 100), 0.5, 1e-7);
  EXPECT_NEAR(flat.inverseMap(0.5, 100), 0.5, 1e-7);
  // Sizes beyond the cap use the cap, sizes below 1 use 1.
  EXPECT_DOUBLE_EQ(flat.map(0.5, 5000), flat.map(0.5, 1000));
  EXPECT_DOUBLE_EQ(flat.map(0.5, 0.2), flat.map(0.5, 1));
  EXPECT_NEAR(flat.map(0.5, 1), 0.6, 1e-7);

  vmm_LogSizeSimMap map;
  map.aE = 0.1f;
  map.tMinE = 0.2f;
  map.tMaxE = 0.8f;
  EXPECT_NEAR(map.map(0.9, 5), 0.95, 1e-6);
  EXPECT_NEAR(map.map(1, 5), 1, 1e-6);
  EXPECT_NEAR(map.inverseMap(0.95, 5), 0.9, 1e-6);
  EXPECT_NEAR(map.map(0.1, 1), 0.15, 1e-6);
  EXPECT_EQ(map.map(0, 1), 0);
  EXPECT_NEAR(map.inverseMap(map.map(0.1, 1), 1), 0.1, 1e-6);
  EXPECT_NEAR(map.map(0.5, 1), 0.6, 1e-6);

  EXPECT_EQ(vmm_ModelSimMap().map(0.3, 50), 0.3);
  EXPECT_EQ(vmm_ModelSimMap().inverseMap(0.3, 50), 0.3);
}

TEST(ModelSimMapTest, ChecksItsFieldsAfterWritingThem) {
  esm_OutMemStream out(esm_IO_ASCII);
  EXPECT_TOOLKIT_ERROR(out << vmm_LogSizeSimMap(),
                       "void vmm_LogSizeSimMap::checkConsistency() const:\ntMaxE + aE > 1.0");
  EXPECT_NE(out.bytes().find("t max =            1\n}"), std::string::npos) << out.bytes();

  const auto read =
      Parse<vmm_LogSizeSimMap>("vmm_LogSizeSimMap 1.00\n{\nt max = 0.8\na = 0.1\nb = 0.5\n}\n");
  EXPECT_EQ(read.clusterSizeCapE, 1000);
  EXPECT_FLOAT_EQ(read.tMaxE, 0.8f);
  EXPECT_TOOLKIT_ERROR(TextOf(read), "tMinE + aE - bE * log10( double( clusterSizeCapE ) ) < 0.0");
  EXPECT_TOOLKIT_ERROR(Parse<vmm_LogSizeSimMap>("vmm_LogSizeSimMap 1.00\n{\nc = 1\n}\n"),
                       "'}' expected");
}

TEST(WgtModelTest, KeepsWeightedEntriesByKey) {
  EXPECT_EQ(vmm_WgtCue().weightE, 1.0);
  EXPECT_TRUE(vmm_WgtCue().cueRefE.empty());

  vmm_WgtModel model = ModelOf({{0.5f, 2}, {0.7f, 3}});
  EXPECT_EQ(model.entryCount(), 2);
  EXPECT_TRUE(model.hasKey("b"));
  EXPECT_EQ(model.index("b"), 1);
  EXPECT_EQ(model.index("z"), -1);
  EXPECT_EQ(ebs_checkedCast<LevelCue>(model.cueOf("b")).levelE, 0.7f);

  model.remove(-1);
  model.remove(2);
  model.remove(ebs_String("z"));
  EXPECT_EQ(model.entryCount(), 2);

  model.wgtVec(model.wgtVec());
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{2, 3}));
  EXPECT_TOOLKIT_ERROR(model.wgtVec(ets_DoubleVec{1, 2, 3}),
                       "void vmm_WgtModel::wgtVec( const ets_DoubleVec& vecA ):\nsize mismatch");
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{2, 3}));
  // An entry that is no weighted cue refuses the whole vector; no weight moves.
  vmm_WgtModel mixed = model;
  mixed.wgtCueSetE.set("c") = ebs_FloatObj(1);
  EXPECT_NE(test_support::ErrorOf([&] { mixed.wgtVec(ets_DoubleVec{5, 6, 7}); }), "no error");
  EXPECT_EQ(mixed.weightAt(0), 2);
  EXPECT_EQ(mixed.weightAt(1), 3);

  model.set("a", vmm_WgtCue(LevelCue(0.1f), 4));
  EXPECT_EQ(model.entryCount(), 2);
  EXPECT_EQ(ebs_checkedCast<LevelCue>(model.cueAt(0)).levelE, 0.1f);
  model.remove(0);
  EXPECT_EQ(model.keyAt(0), ebs_String("b"));
  EXPECT_TOOLKIT_ERROR(model.cueAt(3), "index 3 is out of range [0, 1[");
  EXPECT_TOOLKIT_ERROR(model.keyAt(-1), "index -1 is out of range [0, 1[");
  EXPECT_TOOLKIT_ERROR(model.cueOf("z"), "'z' is not contained");
}

// A copied (or read) model keeps its keys as a block; keys added later follow it, sorted among
// themselves, and a removal leaves both runs where they are. Stored, the set keeps its block size;
// copied or read again, it is one block.
TEST(WgtModelTest, EntriesFollowTheCopiedKeysThenTheAddedOnes) {
  vmm_WgtModel model;
  model = ModelOf({{0.5f, 1}, {0.6f, 2}, {0.7f, 3}});
  model.remove(ebs_String("b"));
  model.set("ba", vmm_WgtCue(LevelCue(0.1f), 1));
  model.set("0", vmm_WgtCue(LevelCue(0.2f), 5));
  const std::vector<std::string> keys = {"a", "c", "0", "ba"};
  ASSERT_EQ(model.entryCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(model.keyAt(i), ebs_String(keys[i])) << i;
    EXPECT_EQ(model.index(ebs_String(keys[i])), i);
  }
  EXPECT_EQ(ebs_checkedCast<LevelCue>(model.cueAt(2)).levelE, 0.2f);
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{1, 3, 5, 1}));
  model.wgtVec(ets_DoubleVec{2, 3, 4, 6});
  EXPECT_EQ(model.weightAt(3), 6);
  EXPECT_EQ(ebs_checkedCast<LevelCue>(model.cueOf("ba")).levelE, 0.1f);

  // Of two equally light entries the earlier in that order goes.
  model.wgtVec(ets_DoubleVec{3, 3, 1, 1});
  EXPECT_TRUE(Manager().shrink(3, model));
  EXPECT_EQ(model.index("0"), -1);
  EXPECT_EQ(model.keyAt(2), ebs_String("ba"));

  EXPECT_NE(TextOf(model).find("block size =    2\n"), std::string::npos) << TextOf(model);
  vmm_WgtModel copied;
  copied = model;
  EXPECT_EQ(copied.keyAt(1), ebs_String("ba"));
  EXPECT_EQ(copied.wgtVec(), (ets_DoubleVec{3, 1, 3}));
}

TEST(WgtModelManagerTest, ComparesByAWeightedPowerMean) {
  const vmm_WgtModelManager manager = Manager();
  const LevelCue probe(1);
  EXPECT_FLOAT_EQ(manager.compare(probe, ModelOf({{0.5f, 1}})), 0.5f);
  const float mean = manager.compare(probe, ModelOf({{0.9f, 1}, {0.1f, 1}}));
  EXPECT_FLOAT_EQ(mean, std::pow((std::pow(0.9, 32) + std::pow(0.1, 32)) / 2, 1 / 32.0));
  EXPECT_NEAR(mean, 0.88, 0.005);
  // Weights count where positive only.
  EXPECT_FLOAT_EQ(manager.compare(probe, ModelOf({{0.9f, 0}, {0.1f, 5}, {0.7f, -3}})), 0.1f);
  EXPECT_EQ(manager.rawSim(probe, ModelOf({{0.9f, 0}, {0.4f, -1}})), 0);
  // An entry without weight is not compared: a similarity that is no number stays out.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(manager.compare(probe, ModelOf({{nan, 0}, {0.5f, 1}})), 0.5f);
  EXPECT_FLOAT_EQ(manager.compare(ModelOf({{1, 1}}), ModelOf({{nan, -2}, {0.5f, 1}})), 0.5f);

  vmm_WgtModelManager shifted = Manager();
  auto& map = shifted.modelSimMapE.create<vmm_LogSizeSimMap>();
  map.aE = 0.1f;
  map.tMaxE = 0.8f;
  EXPECT_FLOAT_EQ(shifted.compare(probe, ModelOf({{0.9f, 0}, {0.4f, -1}})), 0.1f);
  EXPECT_FLOAT_EQ(shifted.compare(probe, ModelOf({{0.5f, 1}})), 0.6f);

  // Two models by all pairs: 0.5 x 0.6 and 0.5 x 0.2, weighted 1 x 1 and 1 x 3.
  const float pairs = manager.compare(ModelOf({{0.5f, 1}}), ModelOf({{0.6f, 1}, {0.2f, 3}}));
  EXPECT_NEAR(pairs, std::pow((std::pow(0.3, 32) + 3 * std::pow(0.1, 32)) / 4, 1 / 32.0), 1e-6);
}

TEST(WgtModelManagerTest, AcceptsWithTheInitialWeightAndEvictsTheLightest) {
  vmm_WgtModelManager manager = Manager();
  manager.setMaxModelSize(2);
  vmm_WgtModel model;
  EXPECT_TRUE(manager.accept("a", LevelCue(0.5f), model));
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{1}));

  // From one entry on the map of key 1 sets the exponent: 2^-1.
  manager.infoTargetMapSetE.set(1) = ConstantMap(-1);
  manager.infoTargetMapSetE.set(10) = ConstantMap(3);
  EXPECT_TRUE(manager.accept("b", LevelCue(0.5f), model));
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{1, 0.5}));

  // Full: the lightest weighs as much as the new one, so the cue is refused.
  EXPECT_FALSE(manager.accept("c", LevelCue(0.9f), model));
  EXPECT_EQ(model.entryCount(), 2);
  // A lighter entry gives way.
  model.wgtVec(ets_DoubleVec{1, 0.25});
  EXPECT_TRUE(manager.accept("c", LevelCue(0.9f), model));
  EXPECT_EQ(model.index("b"), -1);
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{1, 0.5}));

  // A key that a full model has is held to the same test: refused while the lightest entry weighs
  // as much, and replaced once a lighter entry gives way.
  EXPECT_FALSE(manager.accept("a", LevelCue(0.3f), model));
  EXPECT_EQ(ebs_checkedCast<LevelCue>(model.cueOf("a")).levelE, 0.5f);
  model.wgtVec(ets_DoubleVec{1, 0.25});
  EXPECT_TRUE(manager.accept("a", LevelCue(0.3f), model));
  EXPECT_EQ(model.entryCount(), 1);
  EXPECT_FALSE(model.hasKey("c"));
  EXPECT_EQ(ebs_checkedCast<LevelCue>(model.cueOf("a")).levelE, 0.3f);
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{0.5}));

  // The filter sees the cue's score, or the default score 0.85.
  manager.setMaxModelSize(10);
  manager.scoreAcceptFilterE = AboveFilter();
  EXPECT_FALSE(manager.accept("d", LevelCue(0.5f, 0.4f), model));
  EXPECT_TRUE(manager.accept("d", LevelCue(0.5f), model));
  manager.scoreAcceptFilterE = ConstantMap();
  EXPECT_TOOLKIT_ERROR(manager.accept("e", LevelCue(0.5f), model),
                       "incorrect scoreAcceptFilterE (ConstantMap)");
  EXPECT_TOOLKIT_ERROR(manager.accept("a b", LevelCue(0.5f), model), "key string contains space");
  EXPECT_EQ(model.entryCount(), 2);

  vmm_WgtModelManager unrelated;
  EXPECT_TOOLKIT_ERROR(unrelated.accept("x", LevelCue(0.5f), model), "relator missing");
}

TEST(WgtModelManagerTest, InitialWeightUsesTheMapOfTheLargestKeyUpToTheSize) {
  vmm_WgtModelManager manager = Manager();
  EXPECT_EQ(manager.initialWeight(LevelCue(1), ModelOf({{0.5f, 1}})), 1.0);
  manager.infoTargetMapSetE.set(10) = ConstantMap(3);
  manager.infoTargetMapSetE.set(1) = ConstantMap(1);
  EXPECT_EQ(manager.initialWeight(LevelCue(1), vmm_WgtModel()), 1.0);
  EXPECT_EQ(manager.initialWeight(LevelCue(1), ModelOf({{0.5f, 1}})), 2.0);
  vmm_WgtModel nine;
  for (char key = 'a'; key < 'a' + 9; ++key)
    nine.set(ebs_String(std::string(1, key)), vmm_WgtCue(LevelCue(0.5f), 1));
  EXPECT_EQ(manager.initialWeight(LevelCue(1), nine), 2.0);
  nine.set("z", vmm_WgtCue(LevelCue(0.5f), 1));
  EXPECT_EQ(manager.initialWeight(LevelCue(1), nine), 8.0);

  manager.infoTargetMapSetE.remove(1);
  manager.infoTargetMapSetE.set(5) = ConstantMap(-2);
  EXPECT_EQ(manager.initialWeight(LevelCue(1), ModelOf({{0.5f, 1}, {0.5f, 1}, {0.5f, 1}})), 0.25);
  manager.infoTargetMapSetE.set(7) = LevelCue();
  nine.remove(ebs_String("z"));
  EXPECT_TOOLKIT_ERROR(manager.initialWeight(LevelCue(1), nine), "ets_ScalarMap");
}

TEST(WgtModelManagerTest, InformationVectorHoldsScorePowersAndSimilarityMoments) {
  vmm_WgtModelManager manager = Manager();
  manager.scorePowArrE = {1, 2};
  manager.simPowMomentsE = {0, 1, 2};
  const ets_FloatVec info = manager.infoVec(LevelCue(1, 0.5f), ModelOf({{0.2f, 1}, {0.8f, 1}}));
  ASSERT_EQ(info.size(), 5);
  EXPECT_FLOAT_EQ(info[0], 0.5f);
  EXPECT_FLOAT_EQ(info[1], 0.25f);
  EXPECT_FLOAT_EQ(info[2], 0.4f);
  EXPECT_FLOAT_EQ(info[3], 0.5f);
  EXPECT_FLOAT_EQ(info[4], 0.34f);
  const ets_FloatVec empty = manager.infoVec(LevelCue(1), vmm_WgtModel());
  EXPECT_FLOAT_EQ(empty[0], 0.85f);
  EXPECT_EQ(empty[2], 1);
  EXPECT_EQ(empty[3], 0);
}

TEST(WgtModelManagerTest, RejectMovesTheWeightsToTheTarget) {
  vmm_WgtModelManager manager = Manager();
  manager.normExpE = 2;
  const LevelCue probe(1);
  vmm_WgtModel single = ModelOf({{0.9f, 1}});
  EXPECT_TOOLKIT_ERROR(manager.reject(probe, single), "rejectTargetSimE not defined");
  manager.rejectTargetSimE = ebs_FloatObj(0.5f);
  EXPECT_FALSE(manager.reject(probe, single));

  vmm_WgtModel model = ModelOf({{0.9f, 1}, {0.3f, 1}, {0.6f, 1}});
  manager.rejectTargetSimE = ebs_FloatObj(0.9f);
  EXPECT_FALSE(manager.reject(probe, model));
  EXPECT_EQ(model.wgtVec(), (ets_DoubleVec{1, 1, 1}));

  manager.rejectTargetSimE = ebs_FloatObj(0.5f);
  EXPECT_TRUE(manager.reject(probe, model));
  const ets_DoubleVec weights = model.wgtVec();
  EXPECT_NEAR(weights[0] + weights[1] + weights[2], 3, 1e-12);
  for (const double weight : weights) EXPECT_GE(weight, 1e-10);
  EXPECT_LT(weights[0], weights[1]);
  EXPECT_NEAR(manager.compare(probe, model), 0.5, 1e-6);

  manager.rejectTargetSimE = LevelCue();
  EXPECT_TOOLKIT_ERROR(manager.reject(probe, model), "unhandled rejectTargetSimE (LevelCue)");
}

TEST(WgtModelManagerTest, ShrinkDropsTheLightest) {
  const vmm_WgtModelManager manager = Manager();
  vmm_WgtModel model = ModelOf({{0.1f, 3}, {0.2f, 1}, {0.3f, 2}, {0.4f, 1}});
  EXPECT_FALSE(manager.shrink(4, model));
  EXPECT_TRUE(manager.shrink(2, model));
  EXPECT_EQ(model.keyAt(0), ebs_String("a"));
  EXPECT_EQ(model.keyAt(1), ebs_String("c"));
  EXPECT_TRUE(manager.shrink(0, model));
  EXPECT_EQ(model.entryCount(), 0);
  EXPECT_TOOLKIT_ERROR(manager.shrink(-1, model),
                       "bool vmm_WgtModelManager::shrink( int32 sizeA, vcv_Model& modelA ) "
                       "const:\nsizeA (-1) < 0");
}

TEST(WgtModelLibraryTest, CreatesItsClassesWithTheirDefaults) {
  vmm_initLib();
  vmm_initLib();
  const ebs_ObjectPtr manager = ebs_ObjectPtr::adopt(vmm_create(4390917));
  const auto& wgtManager = ebs_checkedCast<vmm_WgtModelManager>(*manager);
  EXPECT_EQ(wgtManager.normExpE, 32);
  EXPECT_EQ(wgtManager.getMaxModelSize(), 100);
  EXPECT_EQ(wgtManager.wgtBaseE, 2);
  EXPECT_EQ(wgtManager.defaultScoreE, 0.85f);
  EXPECT_STREQ(wgtManager.modelSimMapE->className(), "vmm_ModelSimMap");
  EXPECT_STREQ(wgtManager.modelClassId().name(), "vmm_WgtModel");
  const ebs_ObjectPtr map = ebs_ObjectPtr::adopt(vmm_create(4390914));
  EXPECT_EQ(ebs_checkedCast<vmm_LogSizeSimMap>(*map).clusterSizeCapE, 1000);
  EXPECT_STREQ(ebs_ObjectPtr::adopt(vmm_create(4390916))->className(), "vmm_WgtModel");
  EXPECT_TOOLKIT_ERROR(vmm_create(4390912), "creation of class 'vmm_NoClass' is disabled");
  EXPECT_TOOLKIT_ERROR(vmm_create(4390918),
                       "cannot create class of type number '4390918' class is not registred");
}

TEST(WgtModelLibraryTest, ModelsAndManagersComeBackFromTheirText) {
  vmm_WgtModelManager manager;
  manager.simPowMomentsE = {0, 2};
  manager.maxSizeE = 7;
  const std::string text = TextOf(manager);
  EXPECT_EQ(text.find("vmm_WgtModelManager 1.00\n{\n\trelator =             ebs_ObjectRef"), 0u)
      << text;
  EXPECT_EQ(Parse<vmm_WgtModelManager>(text).maxSizeE, 7);
  EXPECT_EQ(Parse<vmm_WgtModelManager>(text).simPowMomentsE, manager.simPowMomentsE);
  vmm_WgtModel model;
  model.set("k", vmm_WgtCue());
  EXPECT_EQ(TextOf(model).find("vmm_WgtModel 1.00\n{\n\twgt cue set = ebs_ObjectSSet"), 0u)
      << TextOf(model);
  EXPECT_EQ(Parse<vmm_WgtModel>(TextOf(model)).keyAt(0), ebs_String("k"));
}

}  // namespace
}  // namespace pictor
