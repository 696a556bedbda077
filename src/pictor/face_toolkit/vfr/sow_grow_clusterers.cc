#include "pictor/face_toolkit/vfr/sow_grow_clusterers.h"

#include <cmath>
#include <limits>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {
namespace {

constexpr int32_t kUnassigned = -1;
constexpr float kLowest = std::numeric_limits<float>::lowest();
// A seed needs a weighted neighbourhood above this.
constexpr double kMinSeedScore = 0.0001;

// A neighbour list holds each edge's position and similarity side by side, in place of two
// parallel lists; the order of the edges, and so every result, is the same.
struct Edge {
  int32_t to;
  float sim;
};

// The weight of an edge in seeding: near duplicates count a hundredth at most.
float edgeWeight(float sim, float threshold, float maxSimThr) {
  const float excess = std::max(sim - threshold, 0.0f);
  const float damping = sim > maxSimThr ? std::max(1 - sim, 0.01f) : 1.0f;
  return static_cast<float>(double{excess} * double{damping});
}

// One clustering or assignment run over the cues S[0], S[1], ... of the collection. Positions
// below are positions in S.
class Run {
 public:
  Run(const ebs_ObjectCollection& cues, const evc_Relator& relator, std::vector<int32_t> indices,
      float threshold, float maxSimThr, bool useStamps)
      : relatorE(relator),
        thresholdE(threshold),
        maxSimThrE(maxSimThr),
        useStampsE(useStamps),
        indicesE(std::move(indices)),
        idE(indicesE.size(), kUnassigned),
        edgesE(indicesE.size()) {
    for (const int32_t index : indicesE) cuesE.push_back(&cues.object<evc_Cue>(index));
    if (useStampsE) {
      for (const evc_Cue* cue : cuesE) stampE.push_back(relator.imageStamp(*cue));
    }
  }

  int32_t size() const { return static_cast<int32_t>(indicesE.size()); }
  std::vector<int32_t>& ids() { return idE; }
  const std::vector<int32_t>& indices() const { return indicesE; }

  int32_t clusterCount() const {
    int32_t largest = -1;
    for (const int32_t id : idE) largest = std::max(largest, id);
    return largest + 1;
  }

  // Links every pair above the threshold of which at least one cue is to be attached. Every pair
  // is compared.
  void sow() {
    const int32_t n = size();
    for (int32_t k = 0; k < n; ++k) {
      for (int32_t l = k + 1; l < n; ++l) {
        const float sim = relatorE.sim(*cuesE[k], *cuesE[l]);
        if (sim <= thresholdE) continue;
        if (idE[k] != kUnassigned && idE[l] != kUnassigned) continue;
        if (useStampsE && stampE[k] != 0 && stampE[k] == stampE[l] && sim <= maxSimThrE) continue;
        edgesE[k].push_back({l, sim});
        edgesE[l].push_back({k, sim});
      }
    }
  }

  // Returns whether a seed was sown.
  bool seed() {
    const int32_t n = size();
    std::vector<float> score(n, -1.0f);
    for (int32_t k = 0; k < n; ++k) {
      if (edgesE[k].empty()) continue;
      score[k] = 0;
      for (const Edge& edge : edgesE[k]) score[k] += weight(edge.sim);
    }
    int32_t next = 0;
    while (n > 0) {
      int32_t best = 0;
      for (int32_t k = 1; k < n; ++k) {
        if (score[k] > score[best]) best = k;
      }
      if (score[best] <= kMinSeedScore) break;
      idE[best] = next++;
      // The seed's neighbours are spoken for: what they add to their own neighbours goes.
      for (const Edge& neighbour : edgesE[best]) {
        if (score[neighbour.to] < 0) continue;
        for (const Edge& second : edgesE[neighbour.to]) score[second.to] -= weight(second.sim);
      }
      for (const Edge& neighbour : edgesE[best]) score[neighbour.to] = -1;
      score[best] = -1;
    }
    return next > 0;
  }

  // Attaches, one at a time, the unassigned cue with the strongest link into any cluster.
  void grow() {
    const int32_t n = size();
    std::vector<int32_t> order(n);
    int32_t assigned = 0;
    for (int32_t p = 0; p < n; ++p) order[p] = p;
    for (int32_t p = 0; p < n; ++p) {
      if (idE[order[p]] != kUnassigned) std::swap(order[p], order[assigned++]);
    }
    if (useStampsE) startPermissions();
    bestE.assign(n, kUnassigned);
    bestSimE.assign(n, kLowest);
    for (int32_t p = assigned; p < n; ++p) findBest(order[p]);

    while (true) {
      int32_t chosen = -1;
      float strongest = thresholdE;
      for (int32_t p = assigned; p < n; ++p) {
        if (bestSimE[order[p]] > strongest) {
          strongest = bestSimE[order[p]];
          chosen = p;
        }
      }
      if (chosen < 0) break;
      const int32_t u = order[chosen];
      const int32_t cluster = idE[bestE[u]];
      idE[u] = cluster;
      std::swap(order[chosen], order[assigned++]);
      for (const Edge& edge : edgesE[u]) {
        if (edge.sim > bestSimE[edge.to] && permitted(edge.to, cluster)) {
          bestE[edge.to] = u;
          bestSimE[edge.to] = edge.sim;
        }
      }
      if (useStampsE) forbidAfterJoining(u, cluster);
    }
  }

  // Joins clusters B to larger ones A that have more than fuse thr * size(B) links into B.
  void fuse(float fuseThr) {
    const int32_t count = clusterCount();
    if (count == 0) return;
    std::vector<int32_t> links(size_t(count) * count, 0);
    ebs_IntArr sizes(count);
    for (int32_t i = 0; i < size(); ++i) {
      if (idE[i] < 0) continue;
      ++sizes[idE[i]];
      for (const Edge& edge : edgesE[i]) {
        if (idE[edge.to] >= 0) ++links[size_t(idE[i]) * count + idE[edge.to]];
      }
    }
    ebs_IntArr order(count);
    order.fillSequence();
    ebs_IntArr sortedSizes = sizes;
    ebs_heapSortDescend(sortedSizes, order, 0, count - 1);
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t j = i + 1; j < count; ++j) {
        const int32_t into = order[i];
        const int32_t from = order[j];
        if (float(links[size_t(into) * count + from]) > float(sizes[from]) * fuseThr) {
          for (int32_t& id : idE) {
            if (id == from) id = into;
          }
        }
      }
    }
  }

  // A cluster of one cue hands its cue to the cluster of its most similar clustered neighbour;
  // the numbers stay dense.
  void dissolveSingles() {
    for (int32_t cluster = clusterCount() - 1; cluster >= 0; --cluster) {
      int32_t members = 0;
      int32_t member = -1;
      for (int32_t i = 0; i < size(); ++i) {
        if (idE[i] == cluster) {
          ++members;
          member = i;
        }
      }
      if (members >= 2) continue;
      if (member >= 0) {
        int32_t target = kUnassigned;
        float strongest = kLowest;
        for (const Edge& edge : edgesE[member]) {
          const int32_t id = idE[edge.to];
          if (id == kUnassigned || edge.sim <= thresholdE || edge.sim <= strongest) continue;
          if (useStampsE && sameImageInCluster(member, id)) continue;
          strongest = edge.sim;
          target = id;
        }
        idE[member] = target;
      }
      for (int32_t& id : idE) {
        if (id > cluster) --id;
      }
    }
  }

  // Deals the members of each cluster larger than the limit round-robin into the fewest
  // clusters that keep to it.
  void splitLarge(int32_t limit) {
    for (int32_t cluster = clusterCount(); cluster >= 0; --cluster) {
      int32_t members = 0;
      for (const int32_t id : idE) members += id == cluster;
      if (members <= limit) continue;
      const int32_t parts = members / limit + (limit * (members / limit) < members ? 1 : 0);
      int32_t dealt = 0;
      for (int32_t& id : idE) {
        if (id > cluster) {
          id += parts - 1;
        } else if (id == cluster) {
          id = cluster + dealt++ % parts;
        }
      }
    }
  }

 private:
  float weight(float sim) const { return edgeWeight(sim, thresholdE, maxSimThrE); }

  // The edge's similarity, or none.
  const Edge* edge(int32_t from, int32_t to) const {
    for (const Edge& edge : edgesE[from]) {
      if (edge.to == to) return &edge;
    }
    return nullptr;
  }

  // Cues of one image may share a cluster only as near duplicates.
  bool keptApart(int32_t u, int32_t v) const {
    const Edge* link = edge(u, v);
    return !link || link->sim <= maxSimThrE;
  }

  // Whether a cue of u's image that u must keep apart from is in the cluster. Stamps are taken as
  // they are, 0 included.
  bool sameImageInCluster(int32_t u, int32_t cluster) const {
    for (int32_t v = 0; v < size(); ++v) {
      if (v != u && idE[v] == cluster && stampE[v] == stampE[u] && keptApart(u, v)) return true;
    }
    return false;
  }

  bool permitted(int32_t u, int32_t cluster) const {
    if (!useStampsE || cluster < 0 || cluster >= permittedClustersE) return true;
    return !forbiddenE[size_t(u) * permittedClustersE + cluster];
  }

  void forbid(int32_t u, int32_t cluster) {
    if (cluster >= 0 && cluster < permittedClustersE) {
      forbiddenE[size_t(u) * permittedClustersE + cluster] = true;
    }
  }

  void findBest(int32_t u) {
    bestE[u] = kUnassigned;
    bestSimE[u] = kLowest;
    for (const Edge& edge : edgesE[u]) {
      const int32_t id = idE[edge.to];
      if (id == kUnassigned || !permitted(u, id) || edge.sim <= bestSimE[u]) continue;
      bestE[u] = edge.to;
      bestSimE[u] = edge.sim;
    }
  }

  void startPermissions() {
    permittedClustersE = clusterCount();
    forbiddenE.assign(size_t(size()) * permittedClustersE, false);
    for (int32_t u = 0; u < size(); ++u) {
      if (stampE[u] == 0) continue;
      for (int32_t v = 0; v < size(); ++v) {
        if (v != u && idE[v] >= 0 && stampE[v] == stampE[u] && keptApart(u, v)) forbid(u, idE[v]);
      }
    }
  }

  void forbidAfterJoining(int32_t u, int32_t cluster) {
    if (stampE[u] == 0) return;
    for (int32_t v = 0; v < size(); ++v) {
      if (v == u || stampE[v] != stampE[u] || !keptApart(u, v)) continue;
      forbid(v, cluster);
      if (bestE[v] != kUnassigned && idE[bestE[v]] == cluster) findBest(v);
    }
  }

  const evc_Relator& relatorE;
  const float thresholdE;
  const float maxSimThrE;
  const bool useStampsE;
  std::vector<int32_t> indicesE;
  std::vector<const evc_Cue*> cuesE;
  std::vector<int32_t> idE;
  std::vector<std::vector<Edge>> edgesE;
  std::vector<uint32_t> stampE;
  std::vector<int32_t> bestE;
  std::vector<float> bestSimE;
  int32_t permittedClustersE = 0;
  std::vector<bool> forbiddenE;
};

void requireIdPerCue(const ebs_ObjectCollection& cues, const ebs_IntArr& ids,
                     const char* signature) {
  if (ids.size() != cues.size()) {
    throw ert_Error("%s:\nid array size (%i) differs from the number of cues (%i)", signature,
                    ids.size(), cues.size());
  }
}

// The number of chunks of `count` items, rounded up.
int32_t chunkCount(int32_t count, int32_t chunkSize) {
  return count / chunkSize + (chunkSize * (count / chunkSize) < count ? 1 : 0);
}

// Chunk j of `chunks` equal parts; the last takes the remainder.
std::vector<int32_t> chunk(const std::vector<int32_t>& all, int32_t j, int32_t chunks) {
  const int32_t length = static_cast<int32_t>(all.size()) / chunks;
  const auto begin = all.begin() + size_t(j) * length;
  const auto end = j == chunks - 1 ? all.end() : begin + length;
  return {begin, end};
}

float runThreshold(const vfr_SowGrowSettings& settings, float threshold) {
  return threshold < 0 ? settings.simThrE : threshold;
}

// Clusters the cues, writes the new ids from `base` on and returns the number of clusters.
int32_t clusterRun(const vfr_SowGrowSettings& settings, bool useStamps,
                   const ebs_ObjectCollection& cues, const evc_Relator& relator, ebs_IntArr& ids,
                   std::vector<int32_t> indices, float threshold, int32_t maxClusterSize,
                   int32_t base, const char* signature) {
  Run run(cues, relator, std::move(indices), threshold, settings.maxSimThrE, useStamps);
  run.sow();
  if (run.seed()) {
    run.grow();
    if (settings.fuseThrE < 1) run.fuse(settings.fuseThrE);
    run.dissolveSingles();
    if (maxClusterSize > 0) run.splitLarge(maxClusterSize);
  }
  for (int32_t k = 0; k < run.size(); ++k) {
    int32_t& id = ids[run.indices()[k]];
    if (id >= 0) throw ert_Error("%s: internal error", signature);
    if (run.ids()[k] >= 0) id = run.ids()[k] + base;
  }
  return run.clusterCount();
}

void assignmentRun(const vfr_SowGrowSettings& settings, bool useStamps,
                   const ebs_ObjectCollection& cues, const evc_Relator& relator, ebs_IntArr& ids,
                   std::vector<int32_t> indices, float threshold) {
  Run run(cues, relator, std::move(indices), threshold, settings.maxSimThrE, useStamps);
  for (int32_t k = 0; k < run.size(); ++k) run.ids()[k] = ids[run.indices()[k]];
  run.sow();
  run.grow();
  for (int32_t k = 0; k < run.size(); ++k) ids[run.indices()[k]] = run.ids()[k];
}

void requireCap(int32_t cap, int32_t smallest, const char* name, const char* signature) {
  if (cap != vfr_SowGrowSettings::kNoCap && cap < smallest) {
    throw ert_Error("%s:\n%s (%i) is neither -1 nor at least %i", signature, name, cap, smallest);
  }
}

}  // namespace

int32_t vfr_sowGrowCreateClusters(const vfr_SowGrowSettings& settings, bool useStamps,
                                  const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                  ebs_IntArr& ids, float threshold, int32_t maxClusterSize,
                                  const char* signature) {
  if (cues.size() == 0) return 0;
  requireIdPerCue(cues, ids, signature);
  const float runThr = runThreshold(settings, threshold);
  std::vector<int32_t> unassigned;
  int32_t largest = -1;
  for (int32_t i = 0; i < ids.size(); ++i) {
    if (ids[i] < 0) unassigned.push_back(i);
    largest = std::max(largest, ids[i]);
  }
  // With every cue in a cluster there is nothing to cluster: a capped run would divide the empty
  // list into no chunks and by that count, so it ends here with no new cluster.
  if (unassigned.empty()) return 0;
  const int32_t base = largest + 1;
  const int32_t cap = settings.createClustersPairsCapE;
  if (cap == vfr_SowGrowSettings::kNoCap) {
    return clusterRun(settings, useStamps, cues, relator, ids, unassigned, runThr, maxClusterSize,
                      base, signature);
  }
  requireCap(cap, 4, "create clusters pairs cap", signature);
  // A chunk of s cues compares fewer than s * s pairs.
  const int32_t chunkSize = static_cast<int32_t>(std::sqrt(double(cap)));
  const int32_t chunks = chunkCount(static_cast<int32_t>(unassigned.size()), chunkSize);
  int32_t created = 0;
  for (int32_t j = chunks - 1; j >= 0; --j) {
    created += clusterRun(settings, useStamps, cues, relator, ids, chunk(unassigned, j, chunks),
                          runThr, maxClusterSize, base + created, signature);
  }
  return created;
}

int32_t vfr_sowGrowAssignClusters(const vfr_SowGrowSettings& settings, bool useStamps,
                                  const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                  ebs_IntArr& ids, float threshold, const char* signature) {
  requireIdPerCue(cues, ids, signature);
  const float runThr = runThreshold(settings, threshold);
  std::vector<int32_t> assigned;
  std::vector<int32_t> unassigned;
  for (int32_t i = 0; i < ids.size(); ++i) (ids[i] < 0 ? unassigned : assigned).push_back(i);
  const int32_t newCount = static_cast<int32_t>(unassigned.size());
  const double oldCount = static_cast<double>(assigned.size());
  const int32_t cap = settings.assignClustersPairsCapE;
  // Without a cluster there is nothing to attach to, whatever the cap.
  if (assigned.empty()) return 0;
  // The most new cues whose pairs with the assigned ones and among themselves keep to the cap.
  const double fit = cap == vfr_SowGrowSettings::kNoCap
                         ? newCount
                         : std::sqrt(double(cap) + oldCount * oldCount / 4) - oldCount / 2;
  // A cap below -1 can leave no chunk size at all: the square root of a negative number, or a
  // negative size, would be cast to int and split the cues into a negative number of chunks. It
  // is refused as a wrong setting; where it still gives a size of 0, nothing is attached.
  if (!(fit > -1)) {
    // With no cue left to attach there is no chunk to size, and nothing is attached.
    if (newCount == 0) return 0;
    throw ert_Error("%s:\nassign clusters pairs cap (%i) leaves no chunk for %i clustered cues",
                    signature, cap, static_cast<int32_t>(assigned.size()));
  }
  const int32_t chunkSize = static_cast<int32_t>(fit);
  if (chunkSize == 0) return 0;

  if (newCount > chunkSize) {
    const int32_t chunks = chunkCount(newCount, chunkSize);
    for (int32_t j = chunks - 1; j >= 0; --j) {
      std::vector<int32_t> indices = assigned;
      const std::vector<int32_t> part = chunk(unassigned, j, chunks);
      indices.insert(indices.end(), part.begin(), part.end());
      assignmentRun(settings, useStamps, cues, relator, ids, std::move(indices), runThr);
    }
  } else {
    std::vector<int32_t> all(ids.size());
    for (int32_t i = 0; i < ids.size(); ++i) all[i] = i;
    assignmentRun(settings, useStamps, cues, relator, ids, std::move(all), runThr);
  }
  int32_t remaining = 0;
  for (const int32_t id : ids) remaining += id < 0;
  return newCount - remaining;
}

int32_t vfr_sowGrowClusterSubSet(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                 int32_t maxSubSetSize, ebs_IntArr& indices) {
  const int32_t n = cues.size();
  if (n == 0 || maxSubSetSize >= n) {
    indices.size(n);
    indices.fillSequence();
    return n;
  }
  if (maxSubSetSize < 1) {
    indices.size(0);
    return 0;
  }
  const auto sim = [&](int32_t i, int32_t j) {
    return relator.sim(cues.object<evc_Cue>(i), cues.object<evc_Cue>(j));
  };
  std::vector<float> score(n, 0.0f);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const float s = sim(i, j);
      score[i] += s * s;
      score[j] += s * s;
    }
  }
  int32_t first = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (score[i] > score[first]) first = i;
  }
  if (maxSubSetSize == 1) {
    indices.assignValues(&first, 1);
    return 1;
  }

  std::vector<int32_t> order(n);
  for (int32_t k = 0; k < n; ++k) order[k] = k;
  std::swap(order[0], order[first]);
  // near[k]: the strongest similarity of candidate order[k] to the chosen ones; 0 once chosen.
  std::vector<float> near(n, 0.0f);
  for (int32_t k = 1; k < n; ++k) near[k] = sim(first, order[k]);
  int32_t chosen = 1;
  while (chosen < maxSubSetSize) {
    double sum = 0;
    for (const float value : near) sum += value;
    const double mean = sum / (n - chosen);
    int32_t pick = chosen;
    double closest = std::numeric_limits<double>::infinity();
    for (int32_t p = chosen; p < n; ++p) {
      const double distance = (near[p] - mean) * (near[p] - mean);
      if (distance < closest) {
        closest = distance;
        pick = p;
      }
    }
    near[pick] = near[chosen];
    near[chosen] = 0;
    std::swap(order[pick], order[chosen]);
    const int32_t member = order[chosen++];
    for (int32_t k = chosen; k < n; ++k) near[k] = std::max(near[k], sim(member, order[k]));
  }
  indices.assignValues(order.data(), chosen);
  return chosen;
}

EBS_DEFINE_CLASS(vfr_SowGrowClusterer);

void vfr_SowGrowClusterer::describe(ebs_Schema<Self>& s) { describeSettings(s); }

EBS_DEFINE_CLASS(vfr_SowGrowStampClusterer);

void vfr_SowGrowStampClusterer::describe(ebs_Schema<Self>& s) { describeSettings(s); }

}  // namespace pictor
