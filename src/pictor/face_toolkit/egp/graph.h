// The interface of all landmark graphs, and the counted pointer to one.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class egr_Graphics;

class egp_Graph : public ebs_Object {
  EBS_VALUE_CLASS(egp_Graph, ebs_Object);

 public:
  // The class of the nodes that the graph creates.
  virtual const ebs_ClassId& nodeClassId() const = 0;

  virtual int32_t nodeCount() const = 0;
  virtual int32_t edgeCount() const = 0;

  // Draws at image scale, moved by an offset. Throws for a graph that has no positions.
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const;
  void paint(const egr_Graphics& graphics, const ets_Int2DVec& offset) const {
    paint(graphics, offset.x, offset.y);
  }

  // Draws stretched into a box. Throws likewise.
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                     int32_t height) const;
  void paint(const egr_Graphics& graphics, const ets_IntRect& box) const {
    paint(graphics, box.x1(), box.y1(), box.width(), box.height());
  }

  // Throws unless a derived class provides it.
  void clear() override;

  // Any object that travels with the graph. Copies share it, and streams do not hold it.
  ebs_ObjectPtr attachmentE;
};

class egp_GraphPtr : public ert_TmplPtr<egp_Graph> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  egp_GraphPtr() = default;

  // Shares the other pointer's target, if it has one; throws when that is no graph.
  egp_GraphPtr& operator=(const ebs_ObjectPtr& objectPtr);

  // In text a graph, if one follows; in binary a presence flag and the graph.
  void read(esm_InStream& in);
};

}  // namespace pictor
