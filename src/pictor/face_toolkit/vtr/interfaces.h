// What a track is made of: a flow that moves its graph from frame to frame and a revisor that
// finds the face afresh, with the ranges that settings scale between.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

class eim_Image;
class vde_Detector;

// A pair of floats; settings in 0 … 1 pick a value between them. Text may also give it as
// "[ min, max ]" in place of the whole object.
class vtr_Range : public ebs_Object {
  EBS_CLASS(vtr_Range, ebs_Object);

 public:
  vtr_Range() = default;
  vtr_Range(float min, float max) : minE(min), maxE(max) {}

  // max at 0, min at 1.
  float towardsMin(float share) const { return maxE + (minE - maxE) * share; }

  float minE = 0;
  float maxE = 0;

 private:
  void readAnyForm(esm_InStream& in);
};

// How alike two graphs of equal node count are, nodes paired by index, in the image plane: the
// smaller root-mean-square spread about the centre over itself plus the root-mean-square distance
// of the pairs. 1 for equal graphs, 0.5 for a graph shifted by its own spread, 0 for graphs without
// nodes or spread. Throws when the node counts differ.
float vtr_plainSim(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2);

// Moves a landmark graph from one image to the next.
class vtr_Flow : public ebs_Object {
  EBS_CLASS(vtr_Flow, ebs_Object);

 public:
  vtr_Flow() = default;

  // Starts from the graph in that image.
  virtual void init(const eim_Image& image, const egp_SpatialGraph& graph) = 0;

  // Moves the graph into the next image and returns the confidence.
  virtual float process(const eim_Image& image, egp_SpatialGraph& graph) = 0;

  virtual void attachSharedData(ebs_Object* data) {}
  virtual void detachSharedData(ebs_Object* data) {}
};

// Finds the face near a graph afresh.
class vtr_Revisor : public ebs_Object {
  EBS_CLASS(vtr_Revisor, ebs_Object);

 public:
  vtr_Revisor() = default;

  virtual bool usesDetector() const { return false; }
  virtual vde_Detector* detector() const { return nullptr; }
  virtual void setDetector(vde_Detector* detector) {}

  // The revised graph and its confidence; a confidence of 0 or below means the face is lost.
  virtual float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                        egp_SpatialGraph& outGraph) const = 0;

  virtual bool setSensitivity(float sensitivity) { return false; }
  virtual void attachSharedData(ebs_Object* data) {}
  virtual void detachSharedData(ebs_Object* data) {}
};

// Binary data of version 1.00 repeats the class header and version before the members.
template <class T>
void vtr_skipRepeatedHeader(ebs_Schema<T>& s) {
  s.custom([](const T&, esm_OutStream&) {},
           [](T&, esm_InStream& in) {
             ebs_ClassId header;
             header.read(in);
             ebs_version(in, T::staticClassId(), 100, true);
           })
      .binaryOnly()
      .until(100);
}

}  // namespace pictor
