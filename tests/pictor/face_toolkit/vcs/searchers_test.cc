#include "pictor/face_toolkit/vcs/searchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "tests/support/face_toolkit/clusters/planted_clusters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using test_support::MakeTableCues;
using test_support::TableCues;

struct Ranking {
  std::vector<int32_t> indices;
  std::vector<float> similarities;
};

Ranking RankingOf(const ebs_IntArr& indices, const ebs_FloatArr& similarities) {
  return {{indices.begin(), indices.end()}, {similarities.begin(), similarities.end()}};
}

// The plain answer: every gallery cue, sorted by decreasing similarity, earlier ones first
// among equals, cut to the size.
Ranking LinearScan(const TableCues& table, int32_t probe, int32_t size) {
  std::vector<int32_t> order(static_cast<size_t>(table.cues.size()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return table.relator.get(probe, a) > table.relator.get(probe, b);
  });
  order.resize(std::min(order.size(), static_cast<size_t>(std::max(size, 0))));
  Ranking ranking{order, {}};
  for (int32_t index : order) ranking.similarities.push_back(table.relator.get(probe, index));
  return ranking;
}

// Similarities rounded to a few levels, so that ties are common.
TableCues RandomTable(int32_t count, uint32_t seed) {
  TableCues table = MakeTableCues(count);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> level(-4, 12);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j < count; ++j)
      table.relator.simsE[size_t(i) * count + j] = level(random) / 10.0f;
  }
  return table;
}

TEST(VcsExhaustive, EqualsALinearScan) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const TableCues table = RandomTable(15, seed);
    vcs_Exhaustive searcher;
    searcher.assign(table.cues, table.relator);
    for (int32_t size : {0, 1, 4, 15, 30}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " size " << size);
      const int32_t probe = static_cast<int32_t>(seed % 15);
      ebs_IntArr indices;
      ebs_FloatArr similarities;
      const int32_t found =
          searcher.search(table.cues.object<evc_Cue>(probe), size, indices, similarities);
      const Ranking expected = LinearScan(table, probe, size);
      EXPECT_EQ(found, static_cast<int32_t>(expected.indices.size()));
      const Ranking got = RankingOf(indices, similarities);
      EXPECT_EQ(got.indices, expected.indices);
      EXPECT_EQ(got.similarities, expected.similarities);
    }
  }
}

TEST(VcsExhaustive, KeepsTheEarlierOfEqualMatchesAhead) {
  TableCues table = MakeTableCues(4);
  // The probe is cue 3; the gallery's similarities to it are 0.2, 0.9, 0.9.
  table.relator.set(3, 0, 0.2f);
  table.relator.set(3, 1, 0.9f);
  table.relator.set(3, 2, 0.9f);
  ebs_ObjectArr gallery;
  for (int32_t i = 0; i < 3; ++i) gallery.append(table.cues.object(i));
  vcs_Exhaustive searcher;
  searcher.assign(gallery, table.relator);
  ebs_IntArr indices;
  ebs_FloatArr similarities;
  const evc_Cue& probe = table.cues.object<evc_Cue>(3);
  EXPECT_EQ(searcher.search(probe, 2, indices, similarities), 2);
  EXPECT_EQ(RankingOf(indices, similarities).indices, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(searcher.search(probe, 5, indices, similarities), 3);
  EXPECT_EQ(RankingOf(indices, similarities).indices, (std::vector<int32_t>{1, 2, 0}));

  vcs_Exhaustive empty;
  empty.assign(ebs_ObjectArr(), table.relator);
  EXPECT_EQ(empty.search(probe, 3, indices, similarities), 0);
  EXPECT_EQ(indices.size(), 0);
  EXPECT_EQ(similarities.size(), 0);
}

TEST(VcsExhaustive, RefusesToSearchBeforeAssign) {
  const TableCues table = MakeTableCues(1);
  ebs_IntArr indices;
  ebs_FloatArr similarities;
  EXPECT_EQ(ErrorOf([&] {
              vcs_Exhaustive().search(table.cues.object<evc_Cue>(0), 1, indices, similarities);
            }),
            "ert_Error int32 vcs_Exhaustive::search( .... ):\nRelator missing. Call function "
            "'assign' first.");
}

// Ten clusters of three cues; the representatives are the cues 0 to 9, and cluster c also holds
// the cues 10 + 2c and 11 + 2c.
struct ClusteredGallery {
  TableCues table = RandomTable(30, 7);
  ebs_IntArr members;
  ebs_IntArr offsets;

  ClusteredGallery() {
    members.size(30);
    members.fillSequence();
    offsets.size(11);
    for (int32_t c = 0; c <= 10; ++c) offsets[c] = 10 + 2 * c;
  }
};

// The searcher's own clustering fails, so nothing in the system fills its cluster data; this
// fills it directly, as a finished clustering would.
class PreparedFlatCluster : public vcs_RandomFlatCluster {
 public:
  PreparedFlatCluster(const ClusteredGallery& gallery, const evc_Relator& relator, float density) {
    clustersE = 10;
    searchDensityE = density;
    relatorE = relator;
    for (int32_t i = 0; i < gallery.table.cues.size(); ++i)
      galleryE.push_back(&gallery.table.cues.object<evc_Cue>(i));
    membersE = gallery.members;
    offsetsE = gallery.offsets;
    readyE = true;
  }

  void setReady(bool ready) { readyE = ready; }
  void dropMember() { membersE.size(membersE.size() - 1, true); }
};

TEST(VcsRandomFlatCluster, SearchingEveryClusterEqualsALinearScan) {
  ClusteredGallery gallery;
  const PreparedFlatCluster searcher(gallery, gallery.table.relator, 1);
  for (int32_t probe : {0, 13, 29}) {
    for (int32_t size : {1, 5, 30}) {
      SCOPED_TRACE(testing::Message() << "probe " << probe << " size " << size);
      ebs_IntArr indices;
      ebs_FloatArr similarities;
      const int32_t found =
          searcher.search(gallery.table.cues.object<evc_Cue>(probe), size, indices, similarities);
      const Ranking expected = LinearScan(gallery.table, probe, size);
      EXPECT_EQ(found, size);
      Ranking got = RankingOf(indices, similarities);
      // The representatives are offered first, so among equal similarities their order differs
      // from the gallery's: compare the similarities, and the sets of indices where none tie.
      EXPECT_EQ(got.similarities, expected.similarities);
      if (size == 30) {
        std::sort(got.indices.begin(), got.indices.end());
        std::vector<int32_t> all(30);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(got.indices, all);
      }
    }
  }
}

TEST(VcsRandomFlatCluster, SearchesTheMembersOfTheBestClustersOnly) {
  // Cluster c's representative has similarity c / 10 to the probe (cue 0 excepted: 0.95); all
  // members have 0.5. With 10 clusters and density 0.25, lrint(2.5) = 2 clusters are searched.
  ClusteredGallery gallery;
  test_support::TableRelator& relator = gallery.table.relator;
  std::fill(relator.simsE.begin(), relator.simsE.end(), 0.5f);
  for (int32_t c = 0; c < 10; ++c) relator.set(29, c, c / 10.0f);
  relator.set(29, 0, 0.95f);
  const evc_Cue& probe = gallery.table.cues.object<evc_Cue>(29);

  struct Case {
    float density;
    std::vector<int32_t> searchedClusters;
  };
  for (const Case& c :
       {Case{0.25f, {0, 9}}, Case{0.0f, {0}}, Case{-1.0f, {0}},
        Case{5.0f, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}}, Case{3e8f, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        Case{1e30f, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}}}) {
    SCOPED_TRACE(c.density);
    const PreparedFlatCluster searcher(gallery, relator, c.density);
    ebs_IntArr indices;
    ebs_FloatArr similarities;
    const auto searched = static_cast<int32_t>(c.searchedClusters.size());
    ASSERT_EQ(searcher.search(probe, 30, indices, similarities), 10 + 2 * searched);
    std::vector<int32_t> expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    for (int32_t cluster : c.searchedClusters) {
      expected.insert(expected.end(), {10 + 2 * cluster, 11 + 2 * cluster});
    }
    std::vector<int32_t> got(indices.begin(), indices.end());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
  }
}

TEST(VcsRandomFlatCluster, KeepsItsFailingOperations) {
  ClusteredGallery gallery;
  vcs_RandomFlatCluster searcher;
  const std::string threads =
      ":\nThis function uses the Threads library.\nPlease make sure raz_SDK_DISABLE_THREADS is "
      "not defined";
  EXPECT_EQ(
      ErrorOf([&] { searcher.assign(gallery.table.cues, gallery.table.relator); }),
      "ert_Error void vcs_RandomFlatCluster::assign( const ebs_ObjectCollection& cueArrA, const "
      "evc_Relator& relatorA )" +
          threads);
  EXPECT_EQ(ErrorOf([&] { searcher.clusterStep(nullptr); }),
            "ert_Error int32 vcs_RandomFlatCluster::clusterStep()" + threads);
  esm_OutMemStream out(esm_IO_BINARY);
  EXPECT_EQ(ErrorOf([&] { searcher.saveClusterData(out); }),
            "ert_Error void vcs_RandomFlatCluster::saveClusterData( esm_OutStream& outA ) const" +
                threads);
  esm_InMemStream in("", esm_IO_BINARY);
  EXPECT_EQ(ErrorOf([&] { searcher.loadClusterData(in); }),
            "ert_Error void vcs_RandomFlatCluster::loadClusterData( esm_InStream& inA )" + threads);
  ebs_IntArr indices;
  ebs_FloatArr similarities;
  EXPECT_EQ(ErrorOf([&] {
              searcher.search(gallery.table.cues.object<evc_Cue>(0), 3, indices, similarities);
            }),
            "ert_Error int32 vcs_RandomFlatCluster::search( const evc_Cue& probeA, int32 sizeA, "
            "ebs_IntArr& idxArrA, ebs_FloatArr& simArrA ) const:\nrelator missing ('assign' was "
            "not called)");
}

TEST(VcsRandomFlatCluster, RefusesClusterDataThatIsNotReadyOrDoesNotFitTheGallery) {
  ClusteredGallery gallery;
  const std::string signature =
      "ert_Error int32 vcs_RandomFlatCluster::search( const evc_Cue& probeA, int32 sizeA, "
      "ebs_IntArr& idxArrA, ebs_FloatArr& simArrA ) const:\n";
  const evc_Cue& probe = gallery.table.cues.object<evc_Cue>(0);
  ebs_IntArr indices;
  ebs_FloatArr similarities;

  PreparedFlatCluster unready(gallery, gallery.table.relator, 1);
  unready.setReady(false);
  EXPECT_EQ(
      ErrorOf([&] { unready.search(probe, 3, indices, similarities); }),
      signature + "Search engine is not ready for search; assignment and/or clustering missing");

  PreparedFlatCluster mismatched(gallery, gallery.table.relator, 1);
  mismatched.dropMember();
  EXPECT_EQ(ErrorOf([&] { mismatched.search(probe, 3, indices, similarities); }),
            signature + "Index array mismatch (possibly incorrct cluster data loaded)");
}

TEST(VcsSearchers, AreCreatedByIdAndAssignedOnlyFromTheirOwnClass) {
  vcs_initLib();
  const std::unique_ptr<ebs_Object> exhaustive(vcs_create(0x00426001));
  EXPECT_NE(dynamic_cast<vcs_Exhaustive*>(exhaustive.get()), nullptr);
  const std::unique_ptr<ebs_Object> flat(vcs_create(0x00426002));
  EXPECT_NE(dynamic_cast<vcs_RandomFlatCluster*>(flat.get()), nullptr);
  EXPECT_EQ(ErrorOf([] { vcs_create(0x00426000); }),
            "ert_Error ebs_Object* vcs_create( uint32 classIdA ): creation of class 'vcs_NoClass' "
            "is disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { vcs_create(0x00426003); }),
            "ert_Error ebs_Object* vcs_create( uint32 classIdA ): cannot create class of type "
            "number '4349955' class is not registred");

  vcs_RandomFlatCluster assigned;
  EXPECT_EQ(ErrorOf([&] { assigned = static_cast<const ebs_Object&>(vcs_Exhaustive()); }),
            "ert_Error ebs_Object& vcs_RandomFlatCluster::operator=( const ebs_Object& objectA ) "
            ": cannot convert class 'vcs_Exhaustive&' into 'vcs_RandomFlatCluster&'");
}

TEST(VcsSearchers, StoreAndAssignTheirParameters) {
  vcs_RandomFlatCluster searcher;
  searcher.randomSeedE = 17;
  searcher.clustersE = 12;
  searcher.searchDensityE = 0.5f;
  vcs_RandomFlatCluster copy;
  copy = static_cast<const ebs_Object&>(searcher);
  EXPECT_EQ(copy.randomSeedE, 17u);
  EXPECT_EQ(copy.clustersE, 12);
  EXPECT_EQ(copy.searchDensityE, 0.5f);
  EXPECT_EQ(test_support::TextOf(searcher),
            test_support::TextOf(
                test_support::Parse<vcs_RandomFlatCluster>(test_support::TextOf(searcher))));
  EXPECT_NE(test_support::TextOf(searcher).find("random seed =    17"), std::string::npos);
}

}  // namespace
}  // namespace pictor
