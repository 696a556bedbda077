#include "pictor/face_toolkit/vlf/hit_logger.h"

#include <algorithm>
#include <cfloat>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_Hit);
EBS_DEFINE_CLASS(vlf_HitLogger);

namespace {

// Storage reserved up front is only a head start; a stored figure beyond this reserves no more,
// and the arrays grow as hits come.
constexpr int32_t kMaxPreAlloc = 1 << 16;

}  // namespace

void vlf_Hit::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("vec =        ", &Self::vecE);
  s.field("weight =     ", &Self::weightE);
  s.field("parent idx = ", &Self::parentIdxE);
  s.field("parent dev = ", &Self::parentDevE);
  s.field("cluster id = ", &Self::clusterIdE);
}

void vlf_HitLogger::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("collect distance = ", &Self::collectDistanceE);
  s.field("prune distance =   ", &Self::pruneDistanceE);
  s.field("min weight =       ", &Self::minWeightE);
  s.field("pre alloc =        ", &Self::preAllocE);
  s.afterChange([](Self& self) { self.reset(); });
}

float vlf_HitLogger::distance(const vlf_Hit& first, const vlf_Hit& second) const {
  if (distanceFunctionE) return distanceFunctionE(first, second);
  const int32_t count = std::min(first.vecE.size(), second.vecE.size());
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double d = double{first.vecE[i]} - second.vecE[i];
    sum += d * d;
  }
  return static_cast<float>(sum);
}

void vlf_HitLogger::prepare() {
  const auto reserved = static_cast<size_t>(std::clamp(preAllocE, 0, kMaxPreAlloc));
  hitsE.reserve(reserved);
  orderE.reserve(reserved);
  preparedE = true;
}

void vlf_HitLogger::reset() {
  if (!preparedE) prepare();
  hitsE.clear();
  orderE.clear();
  clustersE.clear();
}

void vlf_HitLogger::add(const vlf_Hit& hit) {
  if (!preparedE) prepare();
  if (!clustersE.empty()) reset();
  if (hit.weightE < minWeightE) return;

  const auto index = static_cast<int32_t>(hitsE.size());
  hitsE.push_back(hit);
  vlf_Hit& added = hitsE.back();
  added.parentIdxE = index;
  added.parentDevE = collectDistanceE * collectDistanceE;

  // The nearest heavier hit within reach becomes the parent.
  size_t place = 0;
  for (; place < orderE.size() && hitsE[orderE[place]].weightE > added.weightE; ++place) {
    const int32_t heavier = orderE[place];
    const float d = distance(added, hitsE[heavier]);
    if (d < added.parentDevE) {
      added.parentIdxE = heavier;
      added.parentDevE = d;
    }
  }
  orderE.insert(orderE.begin() + static_cast<std::ptrdiff_t>(place), index);

  // Lighter hits that are nearer to the new one than to their parent move to it.
  for (size_t k = place + 1; k < orderE.size(); ++k) {
    vlf_Hit& lighter = hitsE[orderE[k]];
    const float d = distance(added, lighter);
    if (lighter.parentDevE > d) {
      lighter.parentIdxE = index;
      lighter.parentDevE = d;
    }
  }
}

int32_t vlf_HitLogger::cluster() {
  const float pruneLimit = pruneDistanceE >= 0 ? pruneDistanceE * pruneDistanceE : FLT_MAX;
  std::vector<int32_t> memberCounts;
  // Parents stand before their children in the order, so a parent already points at its root.
  for (const int32_t index : orderE) {
    vlf_Hit& hit = hitsE[index];
    if (hit.parentIdxE == index) {
      hit.clusterIdE = static_cast<int32_t>(memberCounts.size());
      memberCounts.push_back(1);
      continue;
    }
    const int32_t root = hitsE[hit.parentIdxE].parentIdxE;
    hit.parentIdxE = root;
    hit.clusterIdE = hitsE[root].clusterIdE;
    hit.parentDevE = distance(hit, hitsE[root]);
    if (hit.parentDevE > pruneLimit) {
      hit.clusterIdE = -1;
    } else {
      ++memberCounts[hit.clusterIdE];
    }
  }
  clustersE.assign(memberCounts.size(), {});
  for (size_t c = 0; c < memberCounts.size(); ++c) clustersE[c].reserve(memberCounts[c]);
  for (const int32_t index : orderE) {
    const int32_t id = hitsE[index].clusterIdE;
    if (id != -1) clustersE[id].push_back(index);
  }
  return clusterCount();
}

vlf_Hit vlf_HitLogger::avgHit(int32_t clusterIndex) const {
  if (clusterIndex < 0 || clusterIndex >= clusterCount()) {
    throw ert_Error("%s:\nindex out of range",
                    "vlf_Hit vlf_HitLogger::avgHit( int32 clusterIndexA ) const");
  }
  const std::vector<int32_t>& members = clustersE[clusterIndex];
  const vlf_Hit& root = hitsE[members.front()];
  ets_FloatVec offsets(root.vecE.size());
  offsets.fill(0);
  float weight = root.weightE;
  for (size_t i = 1; i < members.size(); ++i) {
    const vlf_Hit& member = hitsE[members[i]];
    offsets += (member.vecE - root.vecE) * member.weightE;
    weight += member.weightE;
  }
  if (weight > 0) {
    for (int32_t i = 0; i < offsets.size(); ++i) offsets[i] /= weight;
  }
  return vlf_Hit(offsets + root.vecE, weight);
}

}  // namespace pictor
