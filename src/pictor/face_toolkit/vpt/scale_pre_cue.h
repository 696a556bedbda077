// The scale pre-cue: a face kept as a plain grey picture with its landmark graph in the picture's
// coordinates. Its creator cuts the face out around a frame that follows the face's position,
// size and roll, and brings it to the frame's scale by cropping, warping or block averaging.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/evc/pre_cue.h"

namespace pictor {

// The 3D distance between the nodes with ids 0 and 1, -1 when either is missing. Nodes are looked
// at in order until both ids have been seen; of a repeated id the last one by then counts.
float nodeDistance01(const egp_SpatialGraph& graph);

// Binary, the fields stand in a record behind its length and before the sum of its bytes, which
// reading checks ("checksum test failed"); data of version 100 has the fields alone.
class vpt_SclPreCue : public evc_PreCue {
  EBS_CLASS(vpt_SclPreCue, evc_PreCue);

 public:
  EBS_ASSIGNS_THROUGH(evc_PreCue);

  vpt_SclPreCue() = default;

  int32_t width() const override { return imageE.width(); }
  int32_t height() const override { return imageE.height(); }
  bool hasByteImage() const override { return true; }
  void getByteImage(eim_ByteImage& image) const override { image = imageE; }

  int32_t binarySize() const override { return binarySizeE; }
  int32_t id() const override { return idE; }
  bool hasContent() const override { return true; }
  void getGraph(egp_SpatialGraph& graph) const override { graph = graphE; }

  // Sets the binary size and the hash from the binary form written with both 0; the hash is
  // the sum of the bytes b_i << (i mod 4).
  void seal();

  int32_t idE = 0;
  eim_ByteImage imageE;
  egp_SpatialGraph graphE;  // in the image's pixels
  int32_t binarySizeE = 0;
  uint32_t hashE = 0;

 private:
  void writeRecord(esm_OutStream& out) const;
  void readRecord(esm_InStream& in, int32_t version);
};

// Fields are zero: a creator is meant to be read from a module file.
class vpt_SclPreCueCreator : public evc_PreCueCreator {
  EBS_CLASS(vpt_SclPreCueCreator, evc_PreCueCreator);

 public:
  EBS_ASSIGNS_THROUGH(evc_PreCueCreator);

  vpt_SclPreCueCreator() = default;

  const ebs_ClassId& preCueClassId() const override;
  // Throws ert_Error for another pre-cue class, a picture that is not grey or luma/chroma, a
  // reference graph that is missing or lacks nodes 0 and 1, and a face graph onto which the
  // reference does not fit; the pre-cue may then hold a new image or graph.
  using evc_PreCueCreator::createPreCue;  // the form that makes a new pre-cue
  void createPreCue(const eim_Image& image, const egp_SpatialGraph& graph, int32_t id,
                    evc_PreCue& preCue) const override;
  void resolveFileRefs() override { refGraphE.resolveFileRefs(); }

  ebs_ObjectRef refGraphE;    // an egp_SpatialGraph
  float refDistanceE = 0;     // of nodes 0 and 1, in frame pixels
  ets_Float3DVec refCenterE;  // the frame centre less the reference nodes' centre
  float refWidthE = 0;        // frame pixels
  float refHeightE = 0;
  float sclThrE = 0;  // photo pixels per frame pixel below which the face is cropped
};

}  // namespace pictor
