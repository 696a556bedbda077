// The rules that both face clusterers follow, whichever cache they read similarities from:
// thresholds, the density weight, growth along the strongest links with repel groups kept apart,
// the best-link refinement and the renumbering, merging through representatives, and the way the
// public operations prepare a base and write their results back.
#pragma once

#include <functional>
#include <vector>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/evc/clusterer.h"
#include "pictor/face_toolkit/vcr/cue_infos.h"
#include "pictor/face_toolkit/vcr/sim_rows.h"

namespace pictor {

// A density below this counts as none.
inline constexpr float vcr_kNoDensity = 1e-4f;

// The given threshold, or the clusterer's for a negative one; within [0, 1].
float vcr_threshold(float threshold, float minSimThr);

// A pair's contribution to the density of its records: near duplicates above max sim thr add
// little.
float vcr_densityWeight(float sim, float threshold, float maxSimThr);

// The public operations and the selection of their bases.
enum class vcr_Operation { kCreate, kAssign, kMerge };

// A working operation on a prepared base; -1 when the cache covers too little.
using vcr_WorkingOperation = std::function<int32_t(float threshold, vcr_CueInfoBase& base)>;

// Prepares the outputs and a base of the entries that the operation takes, runs the working
// operation and writes its clusters back as ids of the caller. Returns the number of new clusters,
// of newly assigned entries, or of clusters merged away; -1 from the working operation passes
// through with the outputs as prepared.
int32_t vcr_runOnInfos(vcr_Operation operation, const evc_Relator& relator, float threshold,
                       evc_CueInfoArr& infos, const vcr_WorkingOperation& working);

// The records with a density, in base order: only they may join a cluster.
std::vector<int32_t> vcr_candidates(const vcr_CueInfoBase& base);

// Moves the clustered record to the back of its cluster's stretch of the prefix.
void vcr_joinPrefix(const vcr_CueInfoBase& base, std::vector<int32_t>& order, int32_t position,
                    int32_t prefix);

// The records at order positions 0 .. prefix - 1 are clustered and grouped by cluster; the
// candidate with the strongest link to a cluster joins it, until no link exceeds the threshold.
// Returns the new prefix length.
int32_t vcr_grow(vcr_CueInfoBase& base, std::vector<int32_t>& order, int32_t prefix,
                 float threshold, const vcr_SimRows& rows);

// Links record e to its most similar clustered record without a repel conflict, where that is
// above the threshold and its present link. Uncached rows are searched over the order positions
// 0 .. last.
void vcr_linkToClusters(vcr_CueInfoBase& base, int32_t e, const std::vector<int32_t>& order,
                        int32_t last, float threshold, const vcr_SimRows& rows);

// The start of an assignment: orders all records by cluster (see vcr_orderByCluster), gives the
// clustered ones full confidence and no pool link, and links each other record to its most similar
// clustered one. Returns how many are clustered.
int32_t vcr_linkToExistingClusters(vcr_CueInfoBase& base, std::vector<int32_t>& order,
                                   float threshold, const vcr_SimRows& rows);

// Lets each candidate follow its best link into another cluster, then numbers the clusters of at
// least two records densely. Returns their number.
int32_t vcr_refineAndRenumber(vcr_CueInfoBase& base, const std::vector<int32_t>& candidates);

// Orders all records by cluster index, largest first; returns how many have one.
int32_t vcr_orderByCluster(const vcr_CueInfoBase& base, std::vector<int32_t>& order);

// The record of each cluster with the largest density; throws when a cluster has none.
std::vector<int32_t> vcr_representatives(const vcr_CueInfoBase& base, const char* signature);

// A base of copies of the representatives, in base order, without clusters; each copy's source
// index is its representative's position.
void vcr_representativeBase(const vcr_CueInfoBase& base,
                            const std::vector<int32_t>& representatives, vcr_CueInfoBase& copies);

// Moves every cluster whose representative joined a new cluster of the copies to the smallest
// old index among that new cluster's representatives.
void vcr_mapMergedClusters(vcr_CueInfoBase& base, const vcr_CueInfoBase& copies);

// Hands createClusterSubSet to the fallback clusterer, and returns its count.
int32_t vcr_fallbackClusterSubSet(const ebs_ObjectRef& fallback, const char* signature,
                                  const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                  int32_t maxSubSetSize, ebs_IntArr& indices);

}  // namespace pictor
