#include "pictor/face_toolkit/vde/detections.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vde_DetInfo);
EBS_DEFINE_VALUE_CLASS(vde_DetInfoArr);

namespace {

// A window as corners, in image pixels.
struct Box {
  float x1, y1, x2, y2;
  float area() const { return (x2 - x1) * (y2 - y1); }
};

Box boxOf(const ets_Float3DVec& uls, int32_t width, int32_t height) {
  return {uls.x, uls.y, uls.x + width * uls.z, uls.y + height * uls.z};
}

// Edges that cross are clamped, so that boxes which are apart or only touch share an area of 0.
bool overlaps(const Box& a, const Box& b, float share) {
  const float x1 = std::max(a.x1, b.x1);
  const float y1 = std::max(a.y1, b.y1);
  const float x2 = std::max(x1, std::min(a.x2, b.x2));
  const float y2 = std::max(y1, std::min(a.y2, b.y2));
  const Box common{x1, y1, x2, y2};
  return common.area() > share * std::min(a.area(), b.area());
}

// The position of the largest activity among first .. end - 1; the first of equals, and `first`
// when none beats the lowest finite float.
template <class Activity>
int32_t leader(int32_t first, int32_t end, Activity activity) {
  int32_t best = first;
  float bestActivity = -FLT_MAX;
  for (int32_t i = first; i < end; ++i) {
    if (activity(i) > bestActivity) {
      bestActivity = activity(i);
      best = i;
    }
  }
  return best;
}

}  // namespace

bool vde_windowsOverlap(const ets_Float3DVec& a, const ets_Float3DVec& b, float share,
                        int32_t width, int32_t height) {
  return overlaps(boxOf(a, width, height), boxOf(b, width, height), share);
}

void vde_DetInfo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("uls =  ", &Self::ulsE);
  s.field("tilt = ", &Self::tiltE);
  s.field("pan =  ", &Self::panE);
  s.field("roll = ", &Self::rollE);
  s.field("act =  ", &Self::actE);
  s.field("gdx =  ", &Self::gdxE);
  s.field("hit =  ", &Self::hitE);
}

void vde_DetInfoArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeElements, &Self::readElements);
}

void vde_DetInfoArr::writeElements(esm_OutStream& out) const {
  out.field("size = ", size());
  for (const vde_DetInfo& info : *this) {
    info.write(out);
    out.label("\n");
  }
}

void vde_DetInfoArr::readElements(esm_InStream& in) {
  in.label("size =");
  size(in.readCount());
  for (vde_DetInfo& info : *this) info.read(in);
}

int32_t vde_DetInfoArr::pruneByHits(int32_t minHits) {
  int32_t kept = 0;
  for (int32_t i = 0; i < size(); ++i) {
    if ((*this)[i].hitE >= minHits) (*this)[kept++] = (*this)[i];
  }
  size(kept, true);
  return kept;
}

int32_t vde_DetInfoArr::group(float overlap, int32_t width, int32_t height, ebs_IntArr& indices,
                              ebs_IntArr& groupSizes) const {
  const int32_t n = size();
  indices.size(n);
  groupSizes.size(n);
  for (int32_t i = 0; i < n; ++i) {
    indices[i] = i;
    groupSizes[i] = 1;
  }
  if (n <= 1) return n;
  const auto activity = [&](int32_t position) { return (*this)[indices[position]].actE; };
  int32_t placed = 0;
  int32_t groups = 0;
  while (placed < n) {
    std::swap(indices[leader(placed, n, activity)], indices[placed]);
    const Box lead = boxOf((*this)[indices[placed]].ulsE, width, height);
    ++placed;
    int32_t members = 1;
    for (int32_t q = placed; q < n; ++q) {
      if (!overlaps(lead, boxOf((*this)[indices[q]].ulsE, width, height), overlap)) continue;
      std::swap(indices[q], indices[placed]);
      ++placed;
      ++members;
    }
    groupSizes[groups++] = members;
  }
  groupSizes.size(groups, true);
  return groups;
}

template <class Removes>
int32_t vde_DetInfoArr::suppress(float overlap, int32_t width, int32_t height, Removes removes) {
  constexpr float kNoSuppression = 1.0f;
  if (overlap >= kNoSuppression) return size();
  int32_t kept = size();
  const auto activity = [this](int32_t position) { return (*this)[position].actE; };
  for (int32_t i = 0; kept - i > 1; ++i) {
    std::swap((*this)[leader(i, kept, activity)], (*this)[i]);
    vde_DetInfo& lead = (*this)[i];
    const Box leadBox = boxOf(lead.ulsE, width, height);
    for (int32_t j = kept - 1; j > i; --j) {
      vde_DetInfo& other = (*this)[j];
      if (!overlaps(leadBox, boxOf(other.ulsE, width, height), overlap) || !removes(lead, other)) {
        continue;
      }
      --kept;
      if (lead.gdxE == other.gdxE && lead.rollE == other.rollE) lead.hitE += other.hitE;
      other = (*this)[kept];
    }
  }
  size(kept, true);
  return kept;
}

int32_t vde_DetInfoArr::mergeOverlaps(float overlap, int32_t width, int32_t height) {
  return suppress(overlap, width, height,
                  [](const vde_DetInfo&, const vde_DetInfo&) { return true; });
}

int32_t vde_DetInfoArr::mergePoseOverlaps(float overlap, int32_t width, int32_t height) {
  return suppress(overlap, width, height, [](const vde_DetInfo& lead, const vde_DetInfo& other) {
    return lead.tiltE == other.tiltE && lead.panE == other.panE;
  });
}

namespace {

bool sameKind(const vde_DetInfo& a, const vde_DetInfo& b) {
  return a.gdxE == b.gdxE && a.rollE == b.rollE && a.tiltE == b.tiltE && a.panE == b.panE;
}

bool alike(const vde_DetInfo& a, const vde_DetInfo& b, float similarity, int32_t width,
           int32_t height) {
  const float aw = static_cast<float>(width) * a.ulsE.z;
  const float ah = static_cast<float>(height) * a.ulsE.z;
  const float bw = static_cast<float>(width) * b.ulsE.z;
  const float bh = static_cast<float>(height) * b.ulsE.z;
  const float delta = similarity * (std::min(aw, bw) + std::min(ah, bh)) * 0.5f;
  return std::fabs(a.ulsE.x - b.ulsE.x) <= delta && std::fabs(a.ulsE.y - b.ulsE.y) <= delta &&
         std::fabs(a.ulsE.x + aw - b.ulsE.x - bw) <= delta &&
         std::fabs(a.ulsE.y + ah - b.ulsE.y - bh) <= delta;
}

// The root of i's group, shortening the path on the way.
int32_t groupRoot(std::vector<int32_t>& parent, int32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

int32_t vde_DetInfoArr::mergeLikeWindows(float similarity, int32_t width, int32_t height) {
  const int32_t n = size();
  if (!(similarity > 0) || n <= 1) return n;
  std::vector<int32_t> parent(n);
  for (int32_t i = 0; i < n; ++i) parent[i] = i;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const vde_DetInfo& a = (*this)[i];
      const vde_DetInfo& b = (*this)[j];
      if (!sameKind(a, b) || !alike(a, b, similarity, width, height)) continue;
      const int32_t ra = groupRoot(parent, i);
      const int32_t rb = groupRoot(parent, j);
      // The earlier root leads, so that groups keep the order of their first members.
      if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
  }
  // Sums in double, so that the mean of many windows does not depend on their order.
  struct Group {
    double x = 0, y = 0, scale = 0;
    int32_t hits = 0;
    int32_t best = -1;
  };
  std::vector<Group> groups(n);
  for (int32_t i = 0; i < n; ++i) {
    const vde_DetInfo& member = (*this)[i];
    Group& group = groups[groupRoot(parent, i)];
    const double weight = member.hitE;
    group.x += weight * member.ulsE.x;
    group.y += weight * member.ulsE.y;
    group.scale += weight * member.ulsE.z;
    group.hits += member.hitE;
    if (group.best < 0 || member.actE > (*this)[group.best].actE) group.best = i;
  }
  vde_DetInfoArr merged;
  for (int32_t i = 0; i < n; ++i) {
    const Group& group = groups[i];
    if (group.best < 0) continue;
    vde_DetInfo face = (*this)[group.best];
    // Members of no hits would leave nothing to weigh: the best one's window stands.
    if (group.hits > 0) {
      face.ulsE = ets_Float3DVec(static_cast<float>(group.x / group.hits),
                                 static_cast<float>(group.y / group.hits),
                                 static_cast<float>(group.scale / group.hits));
    }
    face.hitE = group.hits;
    merged.append(face);
  }
  size(0);
  for (const vde_DetInfo& face : merged) append(face);
  return size();
}

ebs_IntArr vde_DetInfoArr::sortIndexArr(int32_t order) const {
  ert_TmplArr<float> activities(size());
  ebs_IntArr indices;
  indices.size(size());
  for (int32_t i = 0; i < size(); ++i) {
    activities[i] = (*this)[i].actE;
    indices[i] = i;
  }
  if (order == 0) ebs_heapSortAscend(activities, indices, 0, size() - 1);
  if (order == 1) ebs_heapSortDescend(activities, indices, 0, size() - 1);
  return indices;
}

void vde_mergeOverlaps(float overlap, int32_t width, int32_t height,
                       ert_TmplArr<ets_Float3DVec>& uls, ert_TmplArr<float>& activities,
                       ert_TmplArr<float>* extra) {
  if (overlap >= 1.0f) return;
  int32_t kept = uls.size();
  const auto activity = [&activities](int32_t position) { return activities[position]; };
  const auto move = [&](int32_t from, int32_t to, bool swap) {
    if (swap) {
      std::swap(uls[from], uls[to]);
      std::swap(activities[from], activities[to]);
      if (extra) std::swap((*extra)[from], (*extra)[to]);
    } else {
      uls[to] = uls[from];
      activities[to] = activities[from];
      if (extra) (*extra)[to] = (*extra)[from];
    }
  };
  for (int32_t i = 0; kept - i > 1; ++i) {
    move(leader(i, kept, activity), i, true);
    const Box leadBox = boxOf(uls[i], width, height);
    for (int32_t j = kept - 1; j > i; --j) {
      if (!overlaps(leadBox, boxOf(uls[j], width, height), overlap)) continue;
      --kept;
      move(kept, j, false);
    }
  }
  uls.size(kept, true);
  activities.size(kept, true);
  if (extra) extra->size(kept, true);
}

}  // namespace pictor
