// The bit-image scan detector of the patch library: the search of vbf_ScanDetector, and then, at
// each scale, one grey-patch classifier on the windows that passed every bit feature, evaluated on
// the scaled grey image at the same place. Only the search over the whole image verifies with
// the patch classifier; a search of given windows uses the bit features alone.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vbf/scan_detector.h"

namespace pictor {

class vpf_Feature;

// The bit scanner whose framed grey image (workImage()) the patch classifier reads.
class vpf_Scanner : public ebs_Object, public vbf_BitScanner {
  EBS_CLASS(vpf_Scanner, ebs_Object);

 public:
  vpf_Scanner() = default;

 protected:
  const char* scannerName() const override { return "vpf_Scanner"; }
  // The framed grey image is made first, and checks the border.
  const char* borderStep() const override { return "void %s::createWorkImage() const"; }
};

class vpf_ScanDetector : public vde_Detector, public vbf_ScanSearch {
  EBS_CLASS(vpf_ScanDetector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vpf_ScanDetector() = default;

  int32_t patchWidth() const override { return searchPatchWidth(); }
  int32_t patchHeight() const override { return searchPatchHeight(); }
  const egp_SpatialGraph& refGraph() const override { return searchRefGraph(); }
  void setRange(float minDistance, float maxDistance) override {
    setSearchRange(minDistance, maxDistance);
  }

  // The detection-list forms are refused: the detector fills window arrays only.
  using vde_Detector::process;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // The whole image, with patch verification; returns the number of entries (at least 1).
  int32_t process(const eim_ByteImage& image, ets_Float3DVecArr& uls,
                  ebs_FloatArr& activities) const {
    return searchWhole(image, uls, activities);
  }
  // The given windows again, in ascending order of scale, by the bit features.
  int32_t process(const eim_ByteImage& image, const ets_Float3DVecArr& inUls,
                  ets_Float3DVecArr& outUls, ebs_FloatArr& activities) const {
    return searchGiven(image, inUls, outUls, activities);
  }

  void releaseBuffers() override { releaseSearch(); }

  ebs_ObjectRef patchFeatureE;  // a vpf_Feature of at most the window's size, or none

 protected:
  const char* searchName() const override { return "vpf_ScanDetector"; }
  vbf_BitScanner& scanner() const override { return scannerE; }
  bool finishScale(Search& search, bool fullSearch) const override;

 private:
  mutable vpf_Scanner scannerE;
};

}  // namespace pictor
