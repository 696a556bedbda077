// A pre-template for tests of converter modules: it keeps a copy of the picture and the graph.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/evc/pre_cue.h"

namespace pictor {

class CopyPreCue : public evc_PreCue {
  EBS_CLASS(CopyPreCue, evc_PreCue);

 public:
  CopyPreCue() = default;
  int32_t width() const override { return imageE.width(); }
  int32_t height() const override { return imageE.height(); }
  bool hasByteImage() const override { return true; }
  void getByteImage(eim_ByteImage& image) const override { image = imageE; }
  int32_t binarySize() const override { return imageE.size(); }
  int32_t id() const override { return idE; }
  bool hasContent() const override { return true; }
  void getGraph(egp_SpatialGraph& graph) const override { graph = graphE; }

  eim_ByteImage imageE;
  egp_SpatialGraph graphE;
  int32_t idE = 0;
};

// Makes CopyPreCues of byte pictures.
class CopyPreCueCreator : public evc_PreCueCreator {
  EBS_CLASS(CopyPreCueCreator, evc_PreCueCreator);

 public:
  CopyPreCueCreator() = default;
  const ebs_ClassId& preCueClassId() const override { return CopyPreCue::staticClassId(); }
  using evc_PreCueCreator::createPreCue;  // the form that makes a new pre-cue
  void createPreCue(const eim_Image& image, const egp_SpatialGraph& graph, int32_t id,
                    evc_PreCue& preCue) const override;
};

}  // namespace pictor
