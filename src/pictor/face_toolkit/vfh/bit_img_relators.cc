#include "pictor/face_toolkit/vfh/bit_img_relators.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/vbf/feature.h"

namespace pictor {
namespace {

constexpr char kBitImgSim[] =
    "float vfh_BitImgRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
constexpr char kRigidCueSim[] =
    "float vfh_BitImgRigid32Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
constexpr char kRigidSim[] =
    "float vfh_BitImgRigid32Relator::sim( const vfh_BitImgCue& cue1A, const vfh_BitImgCue& cue2A ) "
    "const";

// The rigid search reaches this many bits and rows to each side of a block's place.
constexpr int32_t kRigidReach = 32;
constexpr int32_t kRigidOffsets = 2 * kRigidReach + 1;

std::pair<const vfh_BitImgCue&, const vfh_BitImgCue&> bitImgCues(const evc_Cue& cue1,
                                                                 const evc_Cue& cue2,
                                                                 const char* signature) {
  const auto* first = ebs_cast<vfh_BitImgCue>(&cue1);
  const auto* second = ebs_cast<vfh_BitImgCue>(&cue2);
  if (!first || !second) throw ert_Error("%s: cues must be vfh_BitImgCue", signature);
  return {*first, *second};
}

// Gives every block of a linked pair one label, merging the labels of groups that meet.
class Labels {
 public:
  explicit Labels(int32_t count) : labelsE(count, 0) {}

  void link(int32_t a, int32_t b) {
    int32_t& first = labelsE[a];
    int32_t& second = labelsE[b];
    if (first != 0 && second != 0) {
      const int32_t merged = second;
      std::replace(labelsE.begin(), labelsE.end(), merged, first);
    } else if (first != 0) {
      second = first;
    } else if (second != 0) {
      first = second;
    } else {
      first = second = nextE++;
    }
  }

  // Each group of n > 2 linked blocks adds n - 2; unlinked blocks carry label 0.
  int32_t score() {
    std::sort(labelsE.begin(), labelsE.end(), std::greater<>());
    int32_t score = 0;
    for (size_t start = 0; start < labelsE.size() && labelsE[start] != 0;) {
      size_t end = start;
      while (end < labelsE.size() && labelsE[end] == labelsE[start]) ++end;
      const auto length = static_cast<int32_t>(end - start);
      if (length > 2) score += length - 2;
      start = end;
    }
    return score;
  }

 private:
  std::vector<int32_t> labelsE;
  int32_t nextE = 1;
};

}  // namespace

float vfh_coherence(const ert_TmplArr<ets_Int2DVec>& displacements, int32_t rows, int32_t cols,
                    int32_t maxDev) {
  // No blocks are no evidence of likeness: 0, where the share would be 0 / 0.
  if (rows <= 0 || cols <= 0) return 0;
  const double limit = static_cast<double>(maxDev) * maxDev;
  const auto close = [&](int32_t a, int32_t b) {
    const double dx = static_cast<double>(displacements[a].x) - displacements[b].x;
    const double dy = static_cast<double>(displacements[a].y) - displacements[b].y;
    return dx * dx + dy * dy < limit;
  };
  Labels labels(rows * cols);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c + 1 < cols; ++c) {
      const int32_t a = r * cols + c;
      if (close(a, a + 1)) labels.link(a, a + 1);
    }
  }
  for (int32_t r = 0; r + 1 < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      const int32_t a = r * cols + c;
      if (close(a, a + cols)) labels.link(a, a + cols);
    }
  }
  const float share = static_cast<float>(labels.score()) / static_cast<float>(rows * cols);
  return std::min(share, 1.0f);
}

// ---- vfh_BitImgRelator

EBS_DEFINE_CLASS(vfh_BitImgRelator);

void vfh_BitImgRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("search width = ", &Self::searchWidthE);
  s.field("max dev =      ", &Self::maxDevE);
  s.field("ref graph =    ", &Self::refGraphE);
  s.field("patch bit =    ", &Self::patchBitE);
  s.field("cols =         ", &Self::colsE);
}

float vfh_BitImgRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const auto [cue1, cue2] = bitImgCues(cue1A, cue2A, kBitImgSim);
  if (patchWidthE != 32 && patchWidthE != 16) {
    throw ert_Error("%s:\npatch width %i is not supported", kBitImgSim, patchWidthE);
  }
  // The grid is placed from the relator's graph onto the one stored in the first cue, in rows
  // of cols blocks: without either graph, or without a column, there is no grid to place.
  const auto* reference = refGraphE.as<egp_SpatialGraph>();
  if (!reference) throw ert_Error("%s:\nref graph is no egp_SpatialGraph", kBitImgSim);
  const auto* face = cue1.refGraphE.as<egp_SpatialGraph>();
  if (!face) throw ert_Error("%s:\ncue1A holds no graph", kBitImgSim);
  if (colsE < 1) throw ert_Error("%s:\ncols is %i", kBitImgSim, colsE);

  const int32_t patch = patchWidthE;
  const int32_t search = searchWidthE;
  const int32_t halfPatch = patch / 2;
  const int32_t halfSearch = search / 2;

  // The grid follows the face geometry of the first cue.
  egp_SpatialGraph grid(*reference);
  grid.mapXY(egp_rbfMap2D(grid, *face, ets_RIGID_MIRROR, ege_RBF_THIN_PLATE_SPLINE));
  const ebs_IntArr nodes =
      grid.indexArr(patchBitE == -1 ? ebs_BitField::all() : ebs_BitField::bit(patchBitE));
  const int32_t count = nodes.size();
  const int32_t rows = count / colsE;
  if (rows * colsE != count) throw ert_Error("%s:\ncols, rows mismatch", kBitImgSim);

  const int32_t edge = (patch + search) / 2;
  const int32_t width = cue1.widthE;
  const int32_t height = cue1.rows();
  ert_TmplArr<ets_Int2DVec> displacements;
  displacements.size(count);
  uint32_t block[vfh_BitImgCue::kBlock32Words];
  for (int32_t i = 0; i < count; ++i) {
    const ets_Float3DVec& at = grid.node(nodes[i]).posE;
    const int32_t x =
        std::max(std::min(base::SaturatingCast<int32_t>(at.x), width - edge - 1), edge + 1);
    const int32_t y =
        std::max(std::min(base::SaturatingCast<int32_t>(at.y), height - edge - 1), edge + 1);
    const int32_t u = x - halfPatch;
    const int32_t v = y - halfPatch;
    int32_t bestX = 0;
    int32_t bestY = 0;
    if (patch == 32) {
      cue1.getPatch32(u, v, block);
      cue2.search32(u - halfSearch, v - halfSearch, search, search, block, bestX, bestY);
    } else {
      cue1.getPatch16(u, v, block);
      cue2.search16(u - halfSearch, v - halfSearch, search, search, block, bestX, bestY);
    }
    displacements[i] = ets_Int2DVec(bestX - u, bestY - v);
  }
  return vfh_coherence(displacements, rows, colsE, maxDevE);
}

// ---- vfh_BitImgRigid32Relator

EBS_DEFINE_CLASS(vfh_BitImgRigid32Relator);

void vfh_BitImgRigid32Relator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("xb =    ", &Self::xbE);
  s.field("yb =    ", &Self::ybE);
  s.field("cols = ", &Self::colsE);
  s.field("rows = ", &Self::rowsE);
  s.field("max dev = ", &Self::maxDevE);
  s.field("symmetric = ", &Self::symmetricE).since(101);
}

float vfh_BitImgRigid32Relator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const auto [cue1, cue2] = bitImgCues(cue1A, cue2A, kRigidCueSim);
  if (!symmetricE) return sim(cue1, cue2);
  return 0.5f * (sim(cue1, cue2) + sim(cue2, cue1));
}

namespace {

// The best offset (dx outer, dy inner, both from -32 to 32, the first smallest error winning) of
// the 32 x 32 block at word column `column` and row `top` of `reference` within `target`.
ets_Int2DVec bestRigidOffset(const vfh_BitImgCue& reference, const vfh_BitImgCue& target,
                             int32_t column, int32_t top) {
  uint32_t block[vfh_BitImgCue::kBlock32Words];
  for (int32_t i = 0; i < vfh_BitImgCue::kBlock32Words; ++i)
    block[i] = reference.row(top + i)[column];

  // The target's rows that a search can touch, shifted to the offset's bit column.
  constexpr int32_t kRows = vfh_BitImgCue::kBlock32Words + 2 * kRigidReach;
  uint32_t shifted[kRows];
  uint32_t best = 0xFFFFFFFF;
  ets_Int2DVec offset(0, 0);
  for (int32_t dx = -kRigidReach; dx <= kRigidReach; ++dx) {
    const int32_t bitColumn = 32 * column + dx;
    const int32_t word = bitColumn >> 5;
    const int32_t shift = bitColumn & 31;
    for (int32_t i = 0; i < kRows; ++i) {
      const uint32_t* row = target.row(top - kRigidReach + i);
      shifted[i] = shift == 0 ? row[word] : (row[word] >> shift) | (row[word + 1] << (32 - shift));
    }
    for (int32_t dy = 0; dy < kRigidOffsets; ++dy) {
      uint32_t errors = 0;
      for (int32_t i = 0; i < vfh_BitImgCue::kBlock32Words; ++i) {
        errors += vbf_popcount(shifted[dy + i] ^ block[i]);
      }
      if (errors < best) {
        best = errors;
        offset = ets_Int2DVec(dx, dy - kRigidReach);
      }
    }
  }
  return offset;
}

}  // namespace

float vfh_BitImgRigid32Relator::sim(const vfh_BitImgCue& cue1, const vfh_BitImgCue& cue2) const {
  if (cue1.imageE.size() != cue2.imageE.size()) {
    throw ert_Error("%s: cues have different size", kRigidSim);
  }
  // The search reaches a word to each side and 32 rows above and below every block, in both cues.
  for (const vfh_BitImgCue* cue : {&cue1, &cue2}) {
    const int32_t words = cue->wordsPerRow();
    const int32_t height = cue->rows();
    if (xbE < 1 || colsE < 0 || int64_t{words} < int64_t{colsE} + xbE + 1) {
      throw ert_Error("%s: grid does not fit into image: xb = %i, cols = %i, width = %i", kRigidSim,
                      xbE, colsE, words);
    }
    if (ybE < 1 || rowsE < 0 || int64_t{height} < 32 * (int64_t{rowsE} + ybE) + 32) {
      throw ert_Error("%s: grid does not fit into image: yb = %i, rows = %i, height = %i",
                      kRigidSim, ybE, rowsE, height);
    }
  }

  ert_TmplArr<ets_Int2DVec> displacements;
  displacements.size(rowsE * colsE);
  for (int32_t row = 0; row < rowsE; ++row) {
    for (int32_t col = 0; col < colsE; ++col) {
      displacements[row * colsE + col] = bestRigidOffset(cue1, cue2, xbE + col, 32 * (ybE + row));
    }
  }
  return vfh_coherence(displacements, rowsE, colsE, maxDevE);
}

}  // namespace pictor
