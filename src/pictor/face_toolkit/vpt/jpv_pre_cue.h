// The Jpv pre-cue: a face fitted to a reference graph, cut out into the reference frame, and kept
// as coded planes (block_codec.h, under this library's names) with its landmark graph packed in
// the frame's coordinates (graph_codec.h).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/evc/pre_cue.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vpt/codec_classes.h"

namespace pictor {

// Binary, the fields stand in a record behind its length and before the sum of its bytes, which
// reading checks ("checksum test failed").
class vpt_JpvPreCue : public evc_PreCue {
  EBS_CLASS(vpt_JpvPreCue, evc_PreCue);

 public:
  EBS_ASSIGNS_THROUGH(evc_PreCue);

  vpt_JpvPreCue() = default;

  int32_t width() const override { return widthE; }
  int32_t height() const override { return heightE; }
  bool hasByteImage() const override { return true; }
  // Decodes the grey plane; throws what the codec throws.
  void getByteImage(eim_ByteImage& image) const override;
  bool hasUVByteImage() const override { return !uvDataE.empty(); }
  // Decodes the chroma, brought to width x height when it was kept at another scale; throws when
  // that is not the size of the coded grey plane. A grey pre-cue has none and throws.
  void getUVByteImage(eim_UVByteImage& image) const override;

  int32_t binarySize() const override { return binarySizeE; }
  int32_t id() const override { return idE; }
  bool hasContent() const override { return true; }
  // Unpacks the graph; throws what vpt_graphDecode throws.
  void getGraph(egp_SpatialGraph& graph) const override;

  int32_t idE = 0;
  int32_t widthE = 0;  // of the grey plane
  int32_t heightE = 0;
  int32_t binarySizeE = 0;
  ebs_ByteArr yDataE;
  ebs_ByteArr uvDataE;
  ebs_ByteArr graphDataE;
  float uvScaleE = 1.0f;  // of the chroma planes against the grey one
  vpt_JpvParam yParamE;
  vpt_JpvParam uvParamE;

 private:
  void writeRecord(esm_OutStream& out) const;
  void readRecord(esm_InStream& in);
};

class vpt_JpvPreCueCreator : public evc_PreCueCreator {
  EBS_CLASS(vpt_JpvPreCueCreator, evc_PreCueCreator);

 public:
  EBS_ASSIGNS_THROUGH(evc_PreCueCreator);

  vpt_JpvPreCueCreator() = default;

  const ebs_ClassId& preCueClassId() const override;
  // Throws ert_Error for another pre-cue class, a picture that is not grey or luma/chroma, chroma
  // of another size or offset, a reference graph that is missing or lacks its reference nodes, a
  // face graph onto which the reference does not fit, a uv scale of 0 or less with chroma, and a
  // face graph with edges; the pre-cue may then hold some new fields.
  using evc_PreCueCreator::createPreCue;  // the form that makes a new pre-cue
  void createPreCue(const eim_Image& image, const egp_SpatialGraph& graph, int32_t id,
                    evc_PreCue& preCue) const override;
  void resolveFileRefs() override { refGraphE.resolveFileRefs(); }

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph of 3D model positions
  bool uprightE = false;    // also turn the face upright
  bool allowColorE = true;
  vde_RefDistance refDistanceE{0, 1, 60.0f};  // in output pixels
  ets_Float3DVec refCenterE{0, -24, 12};      // where the reference centre goes, negated
  float refWidthE = 200;
  float refHeightE = 240;
  float uvScaleE = 1.0f;
  vpt_JpvParam yParamE;
  vpt_JpvParam uvParamE;
  float yRefContrastE = -1.0f;  // 0 or less, or NaN: no contrast adaptation
};

}  // namespace pictor
