// Image transforms turn an image and its landmark graph into a new image and the matching graph:
// a cut-out, a reduced or a re-rendered face.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class egp_SpatialGraph;
class eim_Image;

class vde_ImageTrafo : public ebs_Object {
  EBS_CLASS(vde_ImageTrafo, ebs_Object);

 public:
  vde_ImageTrafo() = default;

  // Whether the transform turns an image of the first class into one of the second.
  virtual bool canProcess(const ebs_ClassId& inClass, const ebs_ClassId& outClass) const {
    return false;
  }

  // The base throws.
  virtual void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out) const;
  virtual void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out,
                       egp_SpatialGraph& outGraph) const;
};

// Cuts a region out of a grey or RGB byte image and reduces it by an integer factor: blocks of
// factor x factor pixels become their rounded mean. Columns and rows left over at the right and
// bottom are dropped. On an error the output may already be resized or partly written.
class vde_DownscaleImageTrafo : public vde_ImageTrafo {
  EBS_CLASS(vde_DownscaleImageTrafo, vde_ImageTrafo);

 public:
  vde_DownscaleImageTrafo() = default;
  vde_DownscaleImageTrafo(const ets_IntRect& region, int32_t factor)
      : regionE(region), factorE(factor) {}

  bool canProcess(const ebs_ClassId& inClass, const ebs_ClassId& outClass) const override;
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out) const override;
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out,
               egp_SpatialGraph& outGraph) const override;

  ets_IntRect regionE;  // right and bottom exclusive; empty for the whole image
  int32_t factorE = 1;
};

}  // namespace pictor
