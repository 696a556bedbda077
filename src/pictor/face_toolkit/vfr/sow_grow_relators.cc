#include "pictor/face_toolkit/vfr/sow_grow_relators.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// Stands at the end of both deprecation messages.
constexpr const char* kContact =
    "Please ask the maintainers of your face modules if you have questions.\n\n";

// Removes entry k: the last entry takes its place.
template <class T>
void removeEntry(std::vector<T>& list, size_t k) {
  list[k] = list.back();
  list.pop_back();
}

// The similarities of every pair of the cues, with 1 on the diagonal.
class SimMatrix {
 public:
  SimMatrix(const ebs_ObjectCollection& cues, const evc_Relator& relator,
            const std::vector<int32_t>& indices)
      : sizeE(indices.size()), valuesE(sizeE * sizeE, 1.0f) {
    for (size_t i = 0; i < sizeE; ++i) {
      for (size_t j = i + 1; j < sizeE; ++j) {
        const float sim =
            relator.sim(cues.object<evc_Cue>(indices[i]), cues.object<evc_Cue>(indices[j]));
        valuesE[i * sizeE + j] = valuesE[j * sizeE + i] = sim;
      }
    }
  }

  float operator()(int32_t i, int32_t j) const { return valuesE[size_t(i) * sizeE + j]; }

 private:
  size_t sizeE;
  std::vector<float> valuesE;
};

struct Member {
  int32_t position;  // in the run
  int32_t cluster;
};

// Gives the clusters of more members than the limit fresh numbers, round-robin.
void splitLarge(std::vector<Member>& members, int32_t limit) {
  int32_t count = 0;
  for (const Member& member : members) count = std::max(count, member.cluster + 1);
  int32_t next = count;
  for (int32_t cluster = 0; cluster < count; ++cluster) {
    int32_t size = 0;
    for (const Member& member : members) size += member.cluster == cluster;
    const int32_t parts = size > limit ? (size + limit - 1) / limit : 1;
    int32_t dealt = 0;
    for (Member& member : members) {
      if (member.cluster == cluster) member.cluster = next + dealt++ % parts;
    }
    next += parts;
  }
  for (Member& member : members) member.cluster -= count;
}

void renumberDensely(std::vector<Member>& members) {
  std::map<int32_t, int32_t> numbers;
  for (const Member& member : members) numbers[member.cluster] = 0;
  int32_t next = 0;
  for (auto& entry : numbers) entry.second = next++;
  for (Member& member : members) member.cluster = numbers[member.cluster];
}

[[noreturn]] void throwDeprecated(const char* className, const char* module) {
  throw ert_Error(
      "esm_InStream& %s::read( esm_InStream& inA ):\n%s is deprecated and can no longer be "
      "used.\n\nIf this error occurs while loading relator module %s, please switch\nto "
      "RELstd_102. %s",
      className, className, module, kContact);
}

constexpr const char* kSowGrowCreate =
    "int32 vfr_SowGrowClusterRelator::createClusters( const ebs_ObjectCollection& cueArrA, const "
    "evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const";
constexpr const char* kSowGrowAssign =
    "int32 vfr_SowGrowClusterRelator::assignClusters( const ebs_ObjectCollection& cueArrA, const "
    "evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA ) const";
constexpr const char* kAdvancedCreate =
    "int32 vfr_AdvancedSowGrowRelator::createClusters( const ebs_ObjectCollection& cueArrA, "
    "const evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const";
constexpr const char* kAdvancedAssign =
    "int32 vfr_AdvancedSowGrowRelator::assignClusters( const ebs_ObjectCollection& cueArrA, "
    "const evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA ) const";

}  // namespace

EBS_DEFINE_CLASS(vfr_SowGrowClusterRelator);

void vfr_SowGrowClusterRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("min sow sim thr = ", &Self::minSowSimThrE);
  s.field("max sow sim thr = ", &Self::maxSowSimThrE);
  s.field("grow sim thr =    ", &Self::growSimThrE);
  s.reader(
      [](Self&, esm_InStream&) { throwDeprecated("vfr_SowGrowClusterRelator", "RELstd_100"); });
}

int32_t vfr_SowGrowClusterRelator::createClusters(const ebs_ObjectCollection& cues,
                                                  const evc_Relator& relator, ebs_IntArr& ids,
                                                  float threshold, int32_t maxClusterSize) const {
  const float sowThr = threshold >= 0 ? threshold : minSowSimThrE;
  const float growThr = threshold >= 0 ? threshold : growSimThrE;
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < cues.size(); ++i) {
    if (ids.at(i) < 0) indices.push_back(i);
  }
  const int32_t n = static_cast<int32_t>(indices.size());
  const SimMatrix sim(cues, relator, indices);
  const auto excess = [&](float s) {
    const float damping = s > maxSowSimThrE ? std::max(1 - s, 0.01f) : 1.0f;
    return std::max(s - sowThr, 0.0f) * damping;
  };

  std::vector<int32_t> seedCandidates(n);
  std::vector<int32_t> outside(n);
  for (int32_t i = 0; i < n; ++i) seedCandidates[i] = outside[i] = i;
  std::vector<Member> members;

  // Sow at the candidate with the largest excess similarity to the others, and take it and its
  // strong neighbours out of the candidates.
  for (int32_t cluster = 0;; ++cluster) {
    int32_t seed = -1;
    float bestScore = 0;
    for (const int32_t a : seedCandidates) {
      float score = 0;
      for (const int32_t b : seedCandidates) {
        if (b != a) score += excess(sim(a, b));
      }
      if (score > bestScore) {
        bestScore = score;
        seed = a;
      }
    }
    if (seed < 0) break;
    members.push_back({seed, cluster});
    removeEntry(outside, std::find(outside.begin(), outside.end(), seed) - outside.begin());
    for (size_t k = seedCandidates.size(); k-- > 0;) {
      // The seed itself goes too, even where its similarity to itself is not above a threshold
      // of 1 or more: left a candidate, it would be sown again at every round without end.
      if (seedCandidates[k] == seed || sim(seed, seedCandidates[k]) > sowThr) {
        removeEntry(seedCandidates, k);
      }
    }
  }

  // Grow along the strongest link from a member to a cue outside. Without a member there is no
  // link: a grow threshold below -1 would otherwise take the empty search's start value for one.
  while (!outside.empty() && !members.empty()) {
    float strongest = -1.0f;
    size_t bestMember = 0;
    size_t bestCandidate = 0;
    for (size_t m = 0; m < members.size(); ++m) {
      for (size_t k = 0; k < outside.size(); ++k) {
        const float s = sim(members[m].position, outside[k]);
        if (s > strongest) {
          strongest = s;
          bestMember = m;
          bestCandidate = k;
        }
      }
    }
    if (strongest <= growThr) break;
    members.push_back({outside[bestCandidate], members[bestMember].cluster});
    removeEntry(outside, bestCandidate);
  }

  for (size_t k = members.size(); k-- > 0;) {
    const bool alone = std::none_of(members.begin(), members.end(), [&](const Member& other) {
      return &other != &members[k] && other.cluster == members[k].cluster;
    });
    if (alone) removeEntry(members, k);
  }
  if (members.empty()) return 0;
  if (maxClusterSize > 0) splitLarge(members, maxClusterSize);
  renumberDensely(members);

  int32_t base = 0;
  for (const int32_t id : ids) base = std::max(base, id + 1);
  int32_t count = 0;
  for (const Member& member : members) {
    int32_t& id = ids[indices[member.position]];
    if (id >= 0) throw ert_Error("%s: internal error", kSowGrowCreate);
    id = member.cluster + base;
    count = std::max(count, member.cluster + 1);
  }
  return count;
}

int32_t vfr_SowGrowClusterRelator::assignClusters(const ebs_ObjectCollection& cues,
                                                  const evc_Relator& relator, ebs_IntArr& ids,
                                                  float threshold) const {
  const float assignThr = threshold >= 0 ? threshold : growSimThrE;
  const int32_t n = cues.size();
  std::vector<int32_t> all(n);
  for (int32_t i = 0; i < n; ++i) all[i] = i;
  const SimMatrix sim(cues, relator, all);

  std::vector<int32_t> unassigned = all;
  std::vector<int32_t> assigned;
  for (size_t k = unassigned.size(); k-- > 0;) {
    // Every cue's id is read here first, checked: an id array shorter than the collection is
    // refused before the loops below read past its end. Ids beyond the cues are left alone.
    if (ids.at(unassigned[k]) >= 0) {
      assigned.push_back(unassigned[k]);
      removeEntry(unassigned, k);
    }
  }
  int32_t count = 0;
  // With either side empty there is no pair; a threshold of -1 or below would otherwise take
  // the empty search's start value for a link.
  while (!unassigned.empty() && !assigned.empty()) {
    float strongest = -1.0f;
    size_t bestNew = 0;
    size_t bestOld = 0;
    for (size_t a = 0; a < unassigned.size(); ++a) {
      for (size_t b = 0; b < assigned.size(); ++b) {
        const float s = sim(unassigned[a], assigned[b]);
        if (s > strongest) {
          strongest = s;
          bestNew = a;
          bestOld = b;
        }
      }
    }
    // Unlike growing, assigning takes a similarity equal to the threshold.
    if (strongest < assignThr) break;
    const int32_t cue = unassigned[bestNew];
    if (ids[cue] >= 0 || ids[assigned[bestOld]] < 0) {
      throw ert_Error("%s: internal error", kSowGrowAssign);
    }
    ids[cue] = ids[assigned[bestOld]];
    assigned.push_back(cue);
    removeEntry(unassigned, bestNew);
    ++count;
  }
  return count;
}

EBS_DEFINE_CLASS(vfr_AdvancedSowGrowRelator);

void vfr_AdvancedSowGrowRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("sim thr =                    ", &Self::simThrE);
  s.field("max sim thr =                ", &Self::maxSimThrE);
  s.field("fuse thr =                   ", &Self::fuseThrE);
  s.field("create clusters pairs cap =  ", &Self::createClustersPairsCapE);
  s.field("assign clusters pairs cap =  ", &Self::assignClustersPairsCapE);
  s.field("compare clusters pairs cap = ", &Self::compareClustersPairsCapE);
  s.field("compare clusters norm =      ", &Self::compareClustersNormE);
  s.field("compare to cluster norm =    ", &Self::compareToClusterNormE);
  s.reader(
      [](Self&, esm_InStream&) { throwDeprecated("vfr_AdvancedSowGrowRelator", "RELstd_101"); });
}

vfr_SowGrowSettings vfr_AdvancedSowGrowRelator::settings() const {
  vfr_SowGrowSettings settings;
  settings.simThrE = simThrE;
  settings.maxSimThrE = maxSimThrE;
  settings.fuseThrE = fuseThrE;
  settings.createClustersPairsCapE = createClustersPairsCapE;
  settings.assignClustersPairsCapE = assignClustersPairsCapE;
  return settings;
}

int32_t vfr_AdvancedSowGrowRelator::createClusters(const ebs_ObjectCollection& cues,
                                                   const evc_Relator& relator, ebs_IntArr& ids,
                                                   float threshold, int32_t maxClusterSize) const {
  return vfr_sowGrowCreateClusters(settings(), false, cues, relator, ids, threshold, maxClusterSize,
                                   kAdvancedCreate);
}

int32_t vfr_AdvancedSowGrowRelator::assignClusters(const ebs_ObjectCollection& cues,
                                                   const evc_Relator& relator, ebs_IntArr& ids,
                                                   float threshold) const {
  return vfr_sowGrowAssignClusters(settings(), false, cues, relator, ids, threshold,
                                   kAdvancedAssign);
}

float vfr_AdvancedSowGrowRelator::compareClusters(const ebs_ObjectCollection& cluster1,
                                                  const ebs_ObjectCollection& cluster2) const {
  return vfr_compareClusters(
      cluster1, cluster2, compareClustersPairsCapE, compareClustersNormE,
      [](const evc_Cue& cue1, const evc_Cue& cue2) { return cue1.sim(cue2); });
}

float vfr_AdvancedSowGrowRelator::compareToCluster(const evc_Cue& cue,
                                                   const ebs_ObjectCollection& cluster) const {
  return vfr_compareToCluster(
      cue, cluster, compareToClusterNormE,
      [](const evc_Cue& cue1, const evc_Cue& cue2) { return cue1.sim(cue2); });
}

}  // namespace pictor
