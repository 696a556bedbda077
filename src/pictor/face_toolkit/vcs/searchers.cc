#include "pictor/face_toolkit/vcs/searchers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

EBS_DEFINE_CLASS(vcs_Exhaustive);
EBS_DEFINE_CLASS(vcs_RandomFlatCluster);

namespace {

// An empty place of a ranking.
constexpr float kNoSimilarity = -std::numeric_limits<float>::max();

constexpr const char* kFlatSearch =
    "int32 vcs_RandomFlatCluster::search( const evc_Cue& probeA, int32 sizeA, ebs_IntArr& "
    "idxArrA, ebs_FloatArr& simArrA ) const";
constexpr const char* kThreadsMissing =
    "%s:\nThis function uses the Threads library.\nPlease make sure raz_SDK_DISABLE_THREADS is "
    "not defined";

// Offers a candidate to the first `places` entries of a ranking, which are kept in decreasing
// similarity. It enters only above the last entry, which then drops out, and it passes no entry
// of an equal similarity, so that the earlier of two equal candidates stays ahead.
void offer(ebs_IntArr& indices, ebs_FloatArr& similarities, int32_t places, int32_t index,
           float similarity) {
  if (places <= 0 || !(similarity > similarities[places - 1])) return;
  int32_t slot = places - 1;
  for (; slot > 0 && similarities[slot - 1] < similarity; --slot) {
    indices[slot] = indices[slot - 1];
    similarities[slot] = similarities[slot - 1];
  }
  indices[slot] = index;
  similarities[slot] = similarity;
}

std::vector<const evc_Cue*> galleryOf(const ebs_ObjectCollection& cues) {
  std::vector<const evc_Cue*> gallery;
  gallery.reserve(static_cast<size_t>(cues.size()));
  for (int32_t i = 0; i < cues.size(); ++i) gallery.push_back(&evc_asCue(cues.object(i)));
  return gallery;
}

}  // namespace

void vcs_Exhaustive::describe(ebs_Schema<Self>& s) { s.version(100); }

void vcs_Exhaustive::assign(const ebs_ObjectCollection& cues, const evc_Relator& relator) {
  std::vector<const evc_Cue*> gallery = galleryOf(cues);
  relatorE = relator;
  galleryE = std::move(gallery);
}

int32_t vcs_Exhaustive::search(const evc_Cue& probe, int32_t size, ebs_IntArr& indices,
                               ebs_FloatArr& similarities) const {
  if (relatorE.empty()) {
    throw ert_Error("%s:\nRelator missing. Call function 'assign' first.",
                    "int32 vcs_Exhaustive::search( .... )");
  }
  const auto& relator = relatorE.object<evc_Relator>();
  // A negative size asks for nothing: it would otherwise size the arrays below zero.
  const int32_t count = std::max(0, std::min(size, static_cast<int32_t>(galleryE.size())));
  indices.size(count);
  indices.fill(0);
  similarities.size(count);
  similarities.fill(kNoSimilarity);
  if (count == 0) return 0;
  for (size_t j = 0; j < galleryE.size(); ++j) {
    offer(indices, similarities, count, static_cast<int32_t>(j), relator.sim(probe, *galleryE[j]));
  }
  return count;
}

void vcs_RandomFlatCluster::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("random seed =    ", &Self::randomSeedE);
  s.field("clusters =       ", &Self::clustersE);
  s.field("search density = ", &Self::searchDensityE);
}

void vcs_RandomFlatCluster::assign(const ebs_ObjectCollection&, const evc_Relator&) {
  throw ert_Error(kThreadsMissing,
                  "void vcs_RandomFlatCluster::assign( const ebs_ObjectCollection& cueArrA, const "
                  "evc_Relator& relatorA )");
}

int32_t vcs_RandomFlatCluster::clusterStep(float*) {
  throw ert_Error(kThreadsMissing, "int32 vcs_RandomFlatCluster::clusterStep()");
}

void vcs_RandomFlatCluster::saveClusterData(esm_OutStream&) const {
  throw ert_Error(kThreadsMissing,
                  "void vcs_RandomFlatCluster::saveClusterData( esm_OutStream& outA ) const");
}

void vcs_RandomFlatCluster::loadClusterData(esm_InStream&) {
  throw ert_Error(kThreadsMissing,
                  "void vcs_RandomFlatCluster::loadClusterData( esm_InStream& inA )");
}

int32_t vcs_RandomFlatCluster::search(const evc_Cue& probe, int32_t size, ebs_IntArr& indices,
                                      ebs_FloatArr& similarities) const {
  if (relatorE.empty())
    throw ert_Error("%s:\nrelator missing ('assign' was not called)", kFlatSearch);
  if (!readyE) {
    throw ert_Error(
        "%s:\nSearch engine is not ready for search; assignment and/or clustering missing",
        kFlatSearch);
  }
  if (static_cast<int32_t>(galleryE.size()) != membersE.size()) {
    throw ert_Error("%s:\nIndex array mismatch (possibly incorrct cluster data loaded)",
                    kFlatSearch);
  }
  const auto& relator = relatorE.object<evc_Relator>();
  const auto similarity = [&](int32_t index) { return relator.sim(probe, *galleryE[index]); };
  // A negative size asks for nothing, as in the exhaustive search.
  const int32_t places = std::max(0, size);
  const int32_t clusters = offsetsE.size() - 1;

  ebs_IntArr clusterRanking;
  clusterRanking.size(clusters);
  clusterRanking.fill(-1);
  ebs_FloatArr clusterSims;
  clusterSims.size(clusters);
  clusterSims.fill(kNoSimilarity);
  indices.size(places);
  indices.fill(-1);
  similarities.size(places);
  similarities.fill(kNoSimilarity);

  for (int32_t i = 0; i < clusters; ++i) {
    const int32_t representative = membersE[i];
    const float s = similarity(representative);
    offer(clusterRanking, clusterSims, i + 1, i, s);
    offer(indices, similarities, std::min(places, i + 1), representative, s);
  }

  // The share of clusters is held to 1 .. K before it is rounded: a product beyond the range of
  // the rounded integer would come back as a meaningless number and search a single cluster.
  const float share = static_cast<float>(clustersE) * searchDensityE;
  const int32_t searched =
      share >= static_cast<float>(clusters)
          ? clusters
          : std::min(std::max(static_cast<int32_t>(std::lrint(std::max(0.0f, share))), 1),
                     clusters);
  for (int32_t rank = 0; rank < searched; ++rank) {
    const int32_t c = clusterRanking[rank];
    // No representative was comparable (a NaN similarity never enters): there is no cluster to
    // open, and its offsets would be read before the array.
    if (c < 0) break;
    for (int32_t j = offsetsE[c]; j < offsetsE[c + 1]; ++j) {
      const int32_t member = membersE[j];
      offer(indices, similarities, places, member, similarity(member));
    }
  }

  const int32_t found =
      static_cast<int32_t>(std::find(indices.begin(), indices.end(), -1) - indices.begin());
  indices.size(found, true);
  similarities.size(found, true);
  return found;
}

}  // namespace pictor
