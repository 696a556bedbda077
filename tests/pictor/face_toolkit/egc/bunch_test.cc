#include <gtest/gtest.h>

#include <random>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/graph_image_relator.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace ::test_support;
using namespace jet_support;

egc_APhBunchCue BunchOf(const std::vector<egc_APhCue>& jets) {
  egc_APhBunchCue bunch;
  bunch.init(static_cast<int32_t>(jets.size()), jets.at(0).gaborParam());
  for (size_t i = 0; i < jets.size(); ++i) bunch.setCue(static_cast<int32_t>(i), jets[i]);
  return bunch;
}

TEST(BunchCueTest, MatchesItsBestJet) {
  egc_initLib();
  std::mt19937 random(1);
  const egc_GaborParam bank = FaceBank();
  const egc_APhCue probe = RandomJet(bank, random);
  const egc_APhBunchCue bunch =
      BunchOf({RandomJet(bank, random), Displaced(probe, 0.5f, -0.25f), RandomJet(bank, random)});
  ets_Float2DVec d;
  EXPECT_NEAR(bunch.disp(probe, d), 1, 1e-3);
  EXPECT_NEAR(d.x, -0.5, 0.01);
  EXPECT_NEAR(d.y, 0.25, 0.01);
  EXPECT_NEAR(bunch.sim(probe), 1, 1e-5);
  EXPECT_NEAR(bunch.sim(egc_AbsCue(probe)), 1, 1e-5);

  const egc_APhBunchCue empty;
  d = ets_Float2DVec(3, 3);
  EXPECT_EQ(empty.disp(probe, d), 0);
  EXPECT_EQ(d, ets_Float2DVec(0, 0));
  EXPECT_TOOLKIT_ERROR(bunch.disp(egc_AbsCue(probe), d),
                       "cannot compute disparity to cueA 'egc_AbsCue'");
}

// Jets with the probe's magnitudes but other phases rank first by magnitude product; the one that
// really matches has slightly other magnitudes. A fraction of 0.2 of ten evaluates only the first
// two; a fraction of 0.01 still evaluates one.
TEST(BunchCueTest, RankedFormEvaluatesOnlyTheBestRankedJets) {
  egc_initLib();
  std::mt19937 random(2);
  const egc_GaborParam bank = FaceBank();
  const egc_APhCue probe = RandomJet(bank, random);
  std::vector<egc_APhCue> jets;
  for (int i = 0; i < 2; ++i) {
    egc_APhCue scrambled = RandomJet(bank, random);
    for (int32_t e = 0; e < bank.size(); ++e) scrambled[e].abs = probe[e].abs;
    jets.push_back(scrambled);
  }
  egc_APhCue match = probe;
  for (int32_t e = 0; e < bank.size(); e += 2) match[e].abs *= 0.5f;
  match.normalize();
  jets.push_back(match);
  for (int i = 0; i < 7; ++i) jets.push_back(RandomJet(bank, random));
  const egc_APhBunchCue bunch = BunchOf(jets);

  ebs_FloatArr sims;
  ebs_IntArr indices;
  ets_Float2DVec d;
  const float all = bunch.fastDisp(probe, 1, d, sims, indices);
  EXPECT_FLOAT_EQ(all, bunch.disp(probe, d));
  const float firstTwo = bunch.fastDisp(probe, 0.2f, d, sims, indices);
  EXPECT_LT(firstTwo, all - 0.1f);
  EXPECT_LE(bunch.fastDisp(probe, 0.01f, d, sims, indices), firstTwo);
  EXPECT_FLOAT_EQ(bunch.fastDispRange(probe, 1, 8, 24, d, sims, indices),
                  bunch.dispRange(probe, 8, 24, d));

  // The range form normalises over its entries even when they are the whole jets.
  egc_APhCue loud = probe;
  for (int32_t e = 0; e < bank.size(); ++e) loud[e].abs *= 3;
  const egc_APhBunchCue louder = BunchOf({loud});
  EXPECT_FLOAT_EQ(louder.fastDispRange(probe, 1, 0, bank.size(), d, sims, indices),
                  louder.dispRange(probe, 0, bank.size(), d));
  EXPECT_NEAR(louder.fastDispRange(probe, 1, 0, bank.size(), d, sims, indices), 1, 1e-3);
}

TEST(BunchCueTest, RangesMustLieInsideBothJets) {
  egc_initLib();
  std::mt19937 random(3);
  const egc_APhCue probe = RandomJet(FaceBank(), random);
  const egc_APhBunchCue bunch = BunchOf({RandomJet(FaceBank(), random)});
  const egc_APhCue shortProbe = RandomJet(SmallBank(), random);
  ebs_FloatArr sims;
  ebs_IntArr indices;
  ets_Float2DVec d;
  EXPECT_TOOLKIT_ERROR(bunch.dispRange(probe, 30, 11, d),
                       "entries [ 30, 41 ) are outside [ 0, 40 )");
  EXPECT_TOOLKIT_ERROR(bunch.dispRange(shortProbe, 0, 10, d), "are outside [ 0, 8 )");
  EXPECT_TOOLKIT_ERROR(bunch.fastDispRange(probe, 1, -1, 4, d, sims, indices), "outside");
  EXPECT_TOOLKIT_ERROR(bunch.fastDisp(shortProbe, 0.5f, d, sims, indices), "outside [ 0, 8 )");
  EXPECT_TOOLKIT_ERROR(probe.dispRange(shortProbe, 4, 8, d), "outside [ 0, 8 )");
  EXPECT_TOOLKIT_ERROR(probe.absProduct(shortProbe), "cueA has 8 entries, *this 40");
}

TEST(BunchCueArrTest, ShowsEachNodeThroughOneWorkingBunch) {
  egc_initLib();
  std::mt19937 random(3);
  const egc_GaborParam bank = SmallBank();
  egc_APhBunchCueArr bunches;
  bunches.init(2, bank);
  bunches.setBunch(
      0, ArrayOf(RandomJet(bank, random), RandomJet(bank, random), RandomJet(bank, random)));
  bunches.setBunch(1, ArrayOf(RandomJet(bank, random)));
  const egc_APhBunchCue& node0 = bunches.bunch(0);
  EXPECT_EQ(node0.size(), 3);
  const egc_APhBunchCue& node1 = bunches.bunch(1);
  EXPECT_EQ(&node0, &node1);
  EXPECT_EQ(node0.size(), 1);

  for (const std::string& bytes : {TextOf(bunches), BinaryOf(bunches)}) {
    const auto read = Parse<egc_APhBunchCueArr>(bytes);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.bunch(0).size(), 3);
    EXPECT_NEAR(read.bunch(0).jet(2)[5].abs, bunches.bunch(0).jet(2)[5].abs, 1e-5);
  }
  const auto copy = bunches;
  EXPECT_EQ(copy.bunch(0).size(), 3);

  std::string text = TextOf(bunches);
  text.replace(text.find("size = 2 ( 3, 1 )"), 17, "size = 2 ( 4, 1 )");
  EXPECT_TOOLKIT_ERROR(Parse<egc_APhBunchCueArr>(text), "do not hold the bunches of 2 nodes");

  egc_APhBunchGraph graph;
  graph.cueCollectionRefE = ebs_ObjectRef(ArrayOf(RandomJet(bank, random)));
  EXPECT_TOOLKIT_ERROR(graph.gaborParam(), "form cue data collection 'egc_APhHomCueArr'");
}

// A bunch graph taken from shifted copies of a texture at some points, and the spatial jet image
// of the texture itself.
class GraphImageTest : public testing::Test {
 protected:
  void SetUp() override {
    egc_initLib();
    const Texture texture(17);
    bank_.createKArr(5, 8, M_PI / 2, 1 / std::sqrt(2.0), 2 * M_PI, 4);
    for (const auto& [x, y] : {std::pair{40.f, 40.f}, {80.f, 52.f}, {60.f, 90.f}}) {
      points_.append(ets_Float2DVec(x, y));
    }
    egc_APhSpcTrf trafo;
    trafo.gaborParam(bank_);
    egc_APhBunchCueArr bunches;
    bunches.init(points_.size(), bank_);
    std::vector<egc_APhHomCueArr> examples(points_.size());
    for (auto& example : examples) example.init(3, bank_);
    int32_t j = 0;
    for (const auto& [dx, dy] : {std::pair{3.0, 1.0}, {0.0, 0.0}, {-2.0, 4.0}}) {
      egc_APhSpcCueImg shifted;
      trafo.transform(texture.image(dx, dy), shifted);
      for (int32_t i = 0; i < points_.size(); ++i) {
        examples[i].setCue(j, shifted.jetAt(points_[i].x, points_[i].y));
      }
      ++j;
    }
    for (int32_t i = 0; i < points_.size(); ++i) bunches.setBunch(i, examples[i]);
    auto graph = ert_make<egc_APhBunchGraph>();
    graph->clusterRefE = ebs_ObjectRef(points_);
    graph->cueCollectionRefE = ebs_ObjectRef(bunches);
    graph_ = graph;
    auto image = ert_make<egc_APhSpcCueImg>();
    trafo.transform(texture.image(0, 0), *image);
    image_ = image;
  }

  egc_GaborParam bank_;
  ege_Cluster2D points_;
  evc_CueGraphPtr graph_;
  evc_CueImagePtr image_;
};

TEST_F(GraphImageTest, FindsTheBestExampleAtEveryNode) {
  egc_DispGraphImageRelator relator;
  EXPECT_NEAR(relator.sim(*graph_, *image_), 1, 1e-3);
  ege_Cluster2D moved = points_;
  moved.translate(ets_Float2DVec(0.6f, -0.4f));
  ets_Float2DVecArr displacements;
  ebs_FloatArr similarities;
  relator.disp(*graph_, moved, *image_, displacements, similarities);
  for (int32_t i = 0; i < moved.size(); ++i) {
    EXPECT_GT(similarities[i], 0.9);
    EXPECT_NEAR(displacements[i].x, -0.6, 0.15) << i;
    EXPECT_NEAR(displacements[i].y, 0.4, 0.15) << i;
  }
}

TEST_F(GraphImageTest, LeavesOutTheLevelsItIsToldTo) {
  egc_DispGraphImageRelator relator;
  relator.ignoreHighLevelsE = 1;
  relator.ignoreLowLevelsE = 1;
  const auto& graph = static_cast<const egc_APhBunchGraph&>(*graph_);
  const auto& image = static_cast<const egc_APhSpcCueImg&>(*image_);
  ets_Float2DVecArr displacements;
  ebs_FloatArr similarities;
  relator.disp(graph, points_, image, displacements, similarities);
  ets_Float2DVec d;
  const egc_APhCue jet = image.jetAt(points_[1].x, points_[1].y);
  EXPECT_FLOAT_EQ(similarities[1], graph.bunches().bunch(1).dispRange(jet, 8, 24, d));

  egc_GaborParam rising;
  rising.createKArr(5, 8, 0.2, 1.25, 2 * M_PI, 4);
  auto unsorted = ert_make<egc_APhBunchGraph>();
  egc_APhBunchCueArr bunches;
  bunches.init(0, rising);
  unsorted->cueCollectionRefE = ebs_ObjectRef(bunches);
  unsorted->clusterRefE = ebs_ObjectRef(ege_Cluster2D());
  EXPECT_TOOLKIT_ERROR(relator.disp(*unsorted, points_, image, displacements, similarities),
                       "parameters are not sorted");
}

// The assigned graph and image remember each node's latest results: an image changed behind the
// relator's back shows which answers were remembered.
TEST_F(GraphImageTest, RemembersTheLatestPositionsOfEachNode) {
  egc_DispGraphImageRelator relator;
  relator.cachedPositionsE = 3;
  relator.assign(graph_);
  relator.assign(image_);
  const ets_Float2DVec positions[] = {{40, 40}, {41, 40}, {42, 40}, {43, 40}};
  float before[4];
  for (int i = 0; i < 4; ++i) before[i] = relator.sim(0, positions[i]);

  egc_APhSpcTrf trafo;
  trafo.gaborParam(bank_);
  trafo.transform(Texture(99).image(0, 0), static_cast<egc_APhSpcCueImg&>(*image_));
  EXPECT_EQ(relator.sim(0, positions[0]), before[0]);
  EXPECT_EQ(relator.sim(0, positions[1]), before[1]);
  EXPECT_EQ(relator.sim(0, positions[3]), before[3]);
  EXPECT_NE(relator.sim(0, positions[2]), before[2]);

  // Another image than the assigned one is compared afresh and leaves the memory alone.
  egc_APhSpcCueImg other = static_cast<const egc_APhSpcCueImg&>(*image_);
  ets_Float2DVecArr displacements;
  ebs_FloatArr similarities;
  relator.disp(*graph_, points_, other, displacements, similarities);
  EXPECT_EQ(relator.sim(0, positions[0]), before[0]);

  EXPECT_TOOLKIT_ERROR(relator.assign(evc_CueGraphPtr(ert_make<evc_CueGraph>())),
                       "cannot assign graph 'evc_CueGraph' to 'egc_DispGraphImageRelator'");
}

TEST_F(GraphImageTest, KeepsToTheSlotsItMadeWhenTheOptionChangesLater) {
  egc_DispGraphImageRelator relator;
  relator.assign(graph_);
  relator.assign(image_);
  relator.cachedPositionsE = 5;
  const ets_Float2DVec positions[] = {{40, 40}, {41, 40}, {42, 40}};
  float before[3];
  for (int i = 0; i < 3; ++i) before[i] = relator.sim(0, positions[i]);
  // One slot was made: it holds the latest position only, as a changed image shows.
  egc_APhSpcTrf trafo;
  trafo.gaborParam(bank_);
  trafo.transform(Texture(99).image(0, 0), static_cast<egc_APhSpcCueImg&>(*image_));
  EXPECT_EQ(relator.sim(0, positions[2]), before[2]);
  EXPECT_NE(relator.sim(0, positions[1]), before[1]);
}

TEST_F(GraphImageTest, RankedEvaluationAgreesWhenItTakesEveryJet) {
  egc_DispGraphImageRelator relator;
  const float exact = relator.sim(*graph_, *image_);
  relator.fastDispFractionE = 0.999f;
  EXPECT_FLOAT_EQ(relator.sim(*graph_, *image_), exact);
  relator.fastDispFractionE = 0.3f;
  EXPECT_LE(relator.sim(*graph_, *image_), exact);
}

}  // namespace
}  // namespace pictor
