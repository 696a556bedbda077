#include "pictor/face_toolkit/vcr/clustering_rules.h"

#include <algorithm>
#include <map>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"

namespace pictor {
namespace {

void setLink(vcr_CueInfo& record, const vcr_CueInfo& via, float sim) {
  record.poolToClusterSimE = sim;
  record.confidenceE = via.confidenceE * std::min(sim, 1.0f);
  record.idE = via.idE;
}

bool sharesAttract(const vcr_CueInfo& a, const vcr_CueInfo& b) {
  return a.attractIdE != vcr_CueInfo::kNone && a.attractIdE == b.attractIdE;
}

// Makes the cue infos the outputs of a run that changes nothing.
void prepareOutputs(evc_CueInfoArr& infos) {
  for (evc_CueInfo& info : infos) {
    info.outClusterIdE = info.inClusterIdE;
    info.outConfidenceE = info.inClusterIdE != 0 ? 1.0f : 0.0f;
  }
}

vcr_IdInclusionMode selection(vcr_Operation operation) {
  switch (operation) {
    case vcr_Operation::kCreate:
      return vcr_INCL_UNCLUSTERED;
    case vcr_Operation::kAssign:
      return vcr_INCL_ALL;
    case vcr_Operation::kMerge:
      break;
  }
  return vcr_INCL_CLUSTERED;
}

// Writes the dense indexes back as the caller's original ids.
void writeMappedIds(const vcr_CueInfoBase& base, evc_CueInfoArr& infos) {
  ebs_Int64Arr idMap;
  base.idMap(idMap);
  base.testIdMap(idMap);
  for (const vcr_CueInfo& record : base) {
    evc_CueInfo& info = infos[record.sourceIndexE];
    info.outClusterIdE = record.idE >= 0 ? idMap[record.idE] : 0;
    info.outConfidenceE = record.confidenceE;
  }
}

}  // namespace

float vcr_threshold(float threshold, float minSimThr) {
  const float chosen = threshold < 0 ? minSimThr : threshold;
  return std::clamp(chosen, 0.0f, 1.0f);
}

float vcr_densityWeight(float sim, float threshold, float maxSimThr) {
  if (sim <= threshold) return 0;
  if (sim > 1) return 1.0f;
  const double damping = sim > maxSimThr ? std::max(1 - sim, 0.01f) : 1.0;
  return static_cast<float>((double{sim} - threshold) * damping);
}

int32_t vcr_runOnInfos(vcr_Operation operation, const evc_Relator& relator, float threshold,
                       evc_CueInfoArr& infos, const vcr_WorkingOperation& working) {
  prepareOutputs(infos);
  vcr_CueInfoBase base;
  base.relatorE = &relator;
  base.create(infos, selection(operation));

  switch (operation) {
    case vcr_Operation::kCreate: {
      if (base.empty()) return 0;
      const int32_t created = working(threshold, base);
      if (created < 0) return -1;
      const int64_t first = base.firstFreeId(base.maxIndex());
      for (const vcr_CueInfo& record : base) {
        evc_CueInfo& info = infos[record.sourceIndexE];
        info.outClusterIdE = record.idE >= 0 ? first + record.idE : 0;
        info.outConfidenceE = record.confidenceE;
      }
      return created;
    }
    case vcr_Operation::kAssign: {
      if (base.srcIdFrqE.size() == 0) return 0;
      if (working(threshold, base) < 0) return -1;
      writeMappedIds(base, infos);
      return static_cast<int32_t>(std::count_if(infos.begin(), infos.end(), [](const auto& info) {
        return info.inClusterIdE == 0 && info.outClusterIdE != 0;
      }));
    }
    case vcr_Operation::kMerge:
      break;
  }
  if (base.empty()) return 0;
  const int32_t before = base.clusterCount();
  if (working(threshold, base) < 0) return -1;
  const int32_t after = base.clusterCount();
  writeMappedIds(base, infos);
  return before - after;
}

std::vector<int32_t> vcr_candidates(const vcr_CueInfoBase& base) {
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < base.size(); ++i) {
    if (base[i].densityE > 0) candidates.push_back(i);
  }
  return candidates;
}

void vcr_joinPrefix(const vcr_CueInfoBase& base, std::vector<int32_t>& order, int32_t position,
                    int32_t prefix) {
  const int32_t record = order[position];
  int32_t target = prefix;
  for (int32_t q = prefix - 1; q >= 0; --q) {
    if (base[order[q]].idE == base[record].idE) {
      target = q + 1;
      break;
    }
  }
  order.erase(order.begin() + position);
  order.insert(order.begin() + target, record);
}

void vcr_linkToClusters(vcr_CueInfoBase& base, int32_t e, const std::vector<int32_t>& order,
                        int32_t last, float threshold, const vcr_SimRows& rows) {
  vcr_CueInfo& record = base[e];
  const auto offer = [&](int32_t m, float sim) {
    const vcr_CueInfo& member = base[m];
    if (!member.clustered() || sim <= threshold || sim <= record.poolToClusterSimE) return;
    if (base.repelConflict(member.idE, e)) return;
    setLink(record, member, sim);
  };
  if (rows.isCached(e)) {
    for (const vcr_IdxSim& pair : rows.row(e)) offer(pair.idxE, pair.simE);
  } else {
    for (int32_t q = 0; q <= last && q < static_cast<int32_t>(order.size()); ++q) {
      if (order[q] != e) offer(order[q], base.sim(e, order[q]));
    }
  }
}

int32_t vcr_grow(vcr_CueInfoBase& base, std::vector<int32_t>& order, int32_t prefix,
                 float threshold, const vcr_SimRows& rows) {
  const int32_t n = static_cast<int32_t>(order.size());
  while (prefix < n) {
    int32_t chosen = -1;
    float strongest = -1.0f;
    for (int32_t q = prefix; q < n; ++q) {
      if (base[order[q]].poolToClusterSimE > strongest) {
        strongest = base[order[q]].poolToClusterSimE;
        chosen = q;
      }
    }
    if (chosen < 0 || strongest < threshold) break;
    const int32_t d = order[chosen];
    vcr_CueInfo& joined = base[d];
    joined.poolToClusterSimE = -1.0f;
    vcr_joinPrefix(base, order, chosen, prefix);

    // Records of d's repel group that were headed for its cluster look for another.
    int32_t start = 0;
    int32_t count = 0;
    if (base.repelRange(d, start, count)) {
      for (int32_t e = start; e < start + count; ++e) {
        vcr_CueInfo& other = base[e];
        if (e == d || other.clustered() || other.idE != joined.idE ||
            sharesAttract(other, joined)) {
          continue;
        }
        other.poolToClusterSimE = 0;
        other.idE = -1;
        other.confidenceE = 0;
        vcr_linkToClusters(base, e, order, prefix, threshold, rows);
      }
    }
    ++prefix;

    const auto offer = [&](int32_t j, float sim) {
      vcr_CueInfo& candidate = base[j];
      if (candidate.clustered() || sim <= candidate.poolToClusterSimE) return;
      if (candidate.idE == joined.idE) {
        candidate.poolToClusterSimE = sim;
        candidate.confidenceE = joined.confidenceE * std::min(sim, 1.0f);
      } else if (!base.repelConflict(joined.idE, j)) {
        setLink(candidate, joined, sim);
      }
    };
    if (rows.isCached(d)) {
      for (const vcr_IdxSim& pair : rows.row(d)) offer(pair.idxE, pair.simE);
    } else {
      for (int32_t q = prefix; q < n; ++q) {
        const float sim = base.sim(d, order[q]);
        if (sim > threshold) offer(order[q], sim);
      }
    }
  }
  return prefix;
}

int32_t vcr_refineAndRenumber(vcr_CueInfoBase& base, const std::vector<int32_t>& candidates) {
  const int32_t count = static_cast<int32_t>(candidates.size());
  if (count > 0) {
    ebs_FloatArr bestSims(count);
    ebs_IntArr order(count);
    for (int32_t k = 0; k < count; ++k) {
      bestSims[k] = base[candidates[k]].bestSimE;
      order[k] = candidates[k];
    }
    ebs_heapSortDescend(bestSims, order, 0, count - 1);
    for (const int32_t e : order) {
      vcr_CueInfo& record = base[e];
      if (record.bestIdxE < 0) continue;
      const int32_t cluster = base[record.bestIdxE].idE;
      if (cluster < 0 || cluster == record.idE || base.repelConflict(cluster, e)) continue;
      record.idE = cluster;
      record.confidenceE *= std::min(record.bestSimE, 1.0f);
    }
  }

  std::map<int32_t, int32_t> sizes;
  for (const vcr_CueInfo& record : base) {
    if (record.idE >= 0) ++sizes[record.idE];
  }
  std::map<int32_t, int32_t> numbers;
  for (const auto& [cluster, size] : sizes) {
    if (size >= 2) numbers.emplace(cluster, static_cast<int32_t>(numbers.size()));
  }
  for (vcr_CueInfo& record : base) {
    const auto found = numbers.find(record.idE);
    record.idE = found != numbers.end() ? found->second : -1;
    if (record.idE < 0) record.confidenceE = 0;
  }
  return static_cast<int32_t>(numbers.size());
}

int32_t vcr_orderByCluster(const vcr_CueInfoBase& base, std::vector<int32_t>& order) {
  const int32_t n = base.size();
  ebs_IntArr ids(n);
  ebs_IntArr positions(n);
  for (int32_t i = 0; i < n; ++i) {
    ids[i] = base[i].idE;
    positions[i] = i;
  }
  if (n > 0) ebs_heapSortDescend(ids, positions, 0, n - 1);
  order.assign(positions.begin(), positions.end());
  return static_cast<int32_t>(
      std::count_if(ids.begin(), ids.end(), [](int32_t id) { return id >= 0; }));
}

int32_t vcr_linkToExistingClusters(vcr_CueInfoBase& base, std::vector<int32_t>& order,
                                   float threshold, const vcr_SimRows& rows) {
  const int32_t clustered = vcr_orderByCluster(base, order);
  for (int32_t q = 0; q < clustered; ++q) {
    base[order[q]].poolToClusterSimE = -1.0f;
    base[order[q]].confidenceE = 1.0f;
  }
  for (size_t q = clustered; q < order.size(); ++q) {
    vcr_linkToClusters(base, order[q], order, clustered - 1, threshold, rows);
  }
  return clustered;
}

std::vector<int32_t> vcr_representatives(const vcr_CueInfoBase& base, const char* signature) {
  std::vector<int32_t> representatives(base.maxIndex() + 1, -1);
  for (int32_t i = 0; i < base.size(); ++i) {
    const int32_t cluster = base[i].idE;
    if (cluster < 0) continue;
    int32_t& best = representatives[cluster];
    if (best < 0 || base[i].densityE > base[best].densityE) best = i;
  }
  if (std::count(representatives.begin(), representatives.end(), -1) > 0) {
    throw ert_Error("%s:\nindexing failure", signature);
  }
  return representatives;
}

void vcr_representativeBase(const vcr_CueInfoBase& base,
                            const std::vector<int32_t>& representatives, vcr_CueInfoBase& copies) {
  std::vector<int32_t> inOrder = representatives;
  std::sort(inOrder.begin(), inOrder.end());
  copies.relatorE = base.relatorE;
  copies.ert_TmplArr::size(static_cast<int32_t>(inOrder.size()));
  for (size_t k = 0; k < inOrder.size(); ++k) {
    vcr_CueInfo& copy = copies[static_cast<int32_t>(k)];
    copy = base[inOrder[k]];
    // The copy remembers which record it stands for.
    copy.sourceIndexE = inOrder[k];
    copy.idE = -1;
    copy.densityE = 0;
    copy.poolToClusterSimE = 0;
    copy.bestSimE = 0;
    copy.bestIdxE = -1;
  }
}

void vcr_mapMergedClusters(vcr_CueInfoBase& base, const vcr_CueInfoBase& copies) {
  // The smallest old index of each new cluster, and the new cluster of each old one.
  std::map<int32_t, int32_t> target;
  std::map<int32_t, int32_t> merged;
  for (const vcr_CueInfo& copy : copies) {
    if (copy.idE < 0) continue;
    const int32_t old = base[copy.sourceIndexE].idE;
    merged[old] = copy.idE;
    const auto [entry, added] = target.emplace(copy.idE, old);
    if (!added) entry->second = std::min(entry->second, old);
  }
  for (vcr_CueInfo& record : base) {
    const auto found = merged.find(record.idE);
    if (found != merged.end()) record.idE = target[found->second];
  }
}

int32_t vcr_fallbackClusterSubSet(const ebs_ObjectRef& fallback, const char* signature,
                                  const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                  int32_t maxSubSetSize, ebs_IntArr& indices) {
  if (fallback.empty()) {
    throw ert_Error(
        "%s:\nNo fallback clusterer was defined. Function is not available with this clusterer "
        "module.",
        signature);
  }
  const auto* clusterer = fallback.as<evc_Clusterer>();
  if (!clusterer)
    throw ert_Error("%s:\nInvalid fallback clusterer (%s)", signature, fallback.get()->className());
  // The fallback's count of chosen cues is passed on: a 0 would tell the caller that none was
  // chosen while the index array holds them.
  return clusterer->createClusterSubSet(cues, relator, maxSubSetSize, indices);
}

}  // namespace pictor
