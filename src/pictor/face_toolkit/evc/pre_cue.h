// A pre-cue (pre-template) is what the toolkit keeps of a face to compute templates again later:
// the face cut out and brought to a reference size, with its landmark graph in the same
// coordinates and the format id of the templates it was made for. A creator makes one from a
// picture and a graph.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/pre_image.h"

namespace pictor {

class egp_SpatialGraph;
class eim_Image;

class evc_PreCue : public eim_PreImage {
  EBS_INTERFACE_CLASS(evc_PreCue, eim_PreImage);

 public:
  EBS_ASSIGNS_THROUGH(eim_PreImage);

  evc_PreCue() = default;

  // The bytes of its stored data.
  virtual int32_t binarySize() const = 0;
  // The format id given at creation.
  virtual int32_t id() const = 0;
  // Whether it holds data, as every pre-cue of the face layer does.
  virtual bool hasContent() const { return false; }
  // The base has no graph and throws.
  virtual void getGraph(egp_SpatialGraph& graph) const;
};

class evc_PreCueCreator : public ebs_Object {
  EBS_INTERFACE_CLASS(evc_PreCueCreator, ebs_Object);

 public:
  evc_PreCueCreator() = default;

  virtual const ebs_ClassId& preCueClassId() const = 0;
  virtual void createPreCue(const eim_Image& image, const egp_SpatialGraph& graph, int32_t id,
                            evc_PreCue& preCue) const = 0;

  // A new pre-cue of preCueClassId(), filled by createPreCue.
  ebs_ObjectRef createPreCue(const eim_Image& image, const egp_SpatialGraph& graph,
                             int32_t id) const;
};

}  // namespace pictor
