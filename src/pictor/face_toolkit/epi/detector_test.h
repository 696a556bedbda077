// A self-check of face finding modules against annotated images: it runs the module over every
// image, matches each detected face graph with the annotated faces and fails when the rate of
// false positives per megapixel or of misses exceeds its maximum. It prints its figures first.
//
// The ground truth is an ebs_ObjectList with one ebs_ObjectSet per image: id 0 holds the image
// file name (an ebs_StringObj), id 9, when there, an ebs_ObjectList of faces, each an
// ebs_ObjectSet with the face's egp_SpatialGraph under id 2.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/processing/self_test.h"

namespace pictor {

class epi_DetectorTest : public ebs_Test {
  EBS_CLASS(epi_DetectorTest, ebs_Test);

 public:
  epi_DetectorTest() = default;

  void run() const override;

  ebs_ObjectRef moduleE;   // an epi_Module
  float minDistanceE = 0;  // "set range" for the module
  float maxDistanceE = 0;
  float maxRollE = 0;            // "set roll"
  ebs_ObjectRef groundTruthE;    // see above
  float graphSimThresholdE = 0;  // the least similarity of a match
  float maxFprE = 0;             // false positives per megapixel
  float maxFnrE = 0;             // misses per annotated face
};

}  // namespace pictor
