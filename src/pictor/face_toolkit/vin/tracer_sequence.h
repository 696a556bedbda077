// A tracer made of tracers: they evaluate one after the other on the same sample and way point,
// and the first that rejects ends the run, so that cheap tracers filter before expensive ones and
// later ones refine what earlier ones found. The sequence holds the reference graph, sample
// specification and sample size of the whole cascade, and the shared set of named networks that
// it hands to its members whenever it is read or assigned.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vin/image.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vlf/tracer.h"

namespace pictor {

class vin_TracerSequence : public vlf_Tracer {
  EBS_CLASS(vin_TracerSequence, vlf_Tracer);

 public:
  EBS_ASSIGNS_THROUGH(vlf_Tracer);

  vin_TracerSequence() = default;

  // Copies of the referenced objects; throw "no ref graph specified" and "no specs specified".
  void getRefGraph(egp_SpatialGraph& graph) const override;
  void getSpecs(vlf_Specs& specs) const override;
  vlf_PatchSize sampleSize() const override { return sampleSizeE; }

  // The members in order until one leaves the way point rejected; the way point's status. An
  // element that is not a tracer throws.
  int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const override;

  // Each passed on to every member, in order.
  void initTiling(const eim_ByteImage& source, int32_t x0, int32_t y0, int32_t xStep, int32_t yStep,
                  int32_t xSteps, int32_t ySteps) override;
  void attachSharedData(ebs_Object& shared) override;
  void detachSharedData(ebs_Object& shared) override;

  // Empties the members and the two references; sample size and shared data stay.
  void clear() override;

  ebs_ObjectArr tracerArrE;    // vlf_Tracer members, in evaluation order
  ebs_ObjectRef refGraphRefE;  // egp_SpatialGraph
  ebs_ObjectRef specsRefE;     // vlf_Specs
  vlf_PatchSize sampleSizeE;
  ebs_ObjectRef sharedDataE;  // usually an ebs_ObjectSSet of named networks

 private:
  vlf_Tracer& member(int32_t index);
  const vlf_Tracer& member(int32_t index) const;
  void attachOwnSharedData();
};

// An offset and a size; stored, nothing more.
class vin_Region : public ebs_Object {
  EBS_CLASS(vin_Region, ebs_Object);

 public:
  vin_Region() = default;

  ets_Int2DVec offsetE;
  vin_ImageSize sizeE;
};

}  // namespace pictor
