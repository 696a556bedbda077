// Relators of bit-image cues by displacement coherence: the first cue is cut into a grid of
// blocks, each block is sought in the second cue within a window, and the similarity is the share
// of blocks whose best displacements agree with their grid neighbours, counted over connected
// groups of at least three blocks.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/vfh/bit_img_cue.h"

namespace pictor {

// The score of rows x cols displacements (row-major): neighbours whose displacements differ by
// less than `maxDev` in length are linked; each linked group of n > 2 blocks adds n - 2, and the
// sum over rows x cols, at most 1, is the similarity. A `maxDev` of 0 links nothing.
float vfh_coherence(const ert_TmplArr<ets_Int2DVec>& displacements, int32_t rows, int32_t cols,
                    int32_t maxDev);

// Places its grid on the face: the reference graph's grid nodes follow a thin-plate warp of its
// landmarks onto the graph stored in the first cue.
class vfh_BitImgRelator : public evc_Relator {
  EBS_CLASS(vfh_BitImgRelator, evc_Relator);

 public:
  vfh_BitImgRelator() = default;

  // Throws unless both are vfh_BitImgCues, the first with a stored graph, for a patch width other
  // than 32 or 16, for cols below 1 or not dividing the grid nodes, and for blocks that a search
  // would take beyond either cue.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  using evc_Relator::sim;

  void resolveFileRefs() override { refGraphE.resolveFileRefs(); }

  int32_t patchWidthE = 32;   // block side in bits: 32 or 16
  int32_t searchWidthE = 96;  // side of the search window
  int32_t maxDevE = 0;        // neighbouring displacements must differ by less
  ebs_ObjectRef refGraphE;    // an egp_SpatialGraph of landmarks and grid nodes
  int32_t patchBitE = 12;     // the flag of the grid nodes; -1 for all nodes
  int32_t colsE = 0;          // grid nodes a row, in node order
};

// A fixed grid of word-aligned 32 x 32 blocks, each sought 32 bits and rows around its place.
class vfh_BitImgRigid32Relator : public evc_Relator {
  EBS_CLASS(vfh_BitImgRigid32Relator, evc_Relator);

 public:
  vfh_BitImgRigid32Relator() = default;

  // Both directions averaged when symmetric. Throws unless both are vfh_BitImgCues of one word
  // count into which the grid with its search margin fits.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  float sim(const vfh_BitImgCue& cue1, const vfh_BitImgCue& cue2) const;
  using evc_Relator::sim;

  int32_t xbE = 0;  // first block column, in words
  int32_t ybE = 0;  // first block row, in blocks of 32 rows
  int32_t colsE = 0;
  int32_t rowsE = 0;
  int32_t maxDevE = 0;
  bool symmetricE = false;
};

}  // namespace pictor
