// A cue image gives a cue for any position of an image, and a trafo makes one from an image.
#pragma once

#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/evc/cue_collection.h"

namespace pictor {

class eim_Image;

// In each comparison the arguments stand in the order of its two sides.
class evc_CueImage : public evc_Cue {
  EBS_VALUE_CLASS(evc_CueImage, evc_Cue);

 public:
  // Assignment through this type; it copies nothing here, and the jet images make it their
  // class-checked assignment (EBS_ASSIGNS_THROUGH).
  virtual evc_CueImage& operator=(const evc_CueImage&) { return *this; }
  evc_CueImage() = default;
  evc_CueImage(const evc_CueImage&) = default;

  using evc_Cue::disp;
  using evc_Cue::sim;

  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;

  // It may be interpolated, and then lasts only until the next call.
  virtual const evc_Cue& cue(float x, float y) const = 0;

  // Whether cues of the class can be compared with the image's.
  virtual bool cueClassOk(const ebs_ClassId& classId) const;

  // The class of the collection that extractCues fills.
  virtual const ebs_ClassId& cueCollectionClassId() const { return evc_CueArr::staticClassId(); }

  // Whether a scan must not keep similarities from one call to the next.
  virtual bool scanCacheBlocked() const { return false; }

  // Makes the collection the cues at the points; throws when it is of an unsuitable class.
  virtual evc_CueCollection& extractCues(const ege_Cluster2D& points,
                                         evc_CueCollection& cues) const;

  // The cue at a position against another one.
  virtual float sim(float x, float y, const evc_Cue& other) const { return cue(x, y).sim(other); }
  virtual float sim(const evc_Cue& other, float x, float y) const { return other.sim(cue(x, y)); }
  virtual float disp(float x, float y, const evc_Cue& other, ets_Float2DVec& displacement) const {
    return cue(x, y).disp(other, displacement);
  }
  virtual float disp(const evc_Cue& other, float x, float y, ets_Float2DVec& displacement) const {
    return other.disp(cue(x, y), displacement);
  }

  // The same for point i and cue i. There must be a cue for each point.
  virtual void simArr(const ege_Cluster2D& points, const evc_CueCollection& cues,
                      ebs_FloatArr& similarities) const;
  virtual void simArr(const evc_CueCollection& cues, const ege_Cluster2D& points,
                      ebs_FloatArr& similarities) const;
  virtual void dispArr(const ege_Cluster2D& points, const evc_CueCollection& cues,
                       ebs_FloatArr& similarities, ets_Float2DVecArr& displacements) const;
  virtual void dispArr(const evc_CueCollection& cues, const ege_Cluster2D& points,
                       ebs_FloatArr& similarities, ets_Float2DVecArr& displacements) const;
};

class evc_CueImagePtr : public ert_TmplPtr<evc_CueImage> {
 public:
  using ert_TmplPtr::ert_TmplPtr;

  // Points at a new cue image of the class; throws when that is no such class.
  evc_CueImagePtr& create(const ebs_ClassId& classId);
};

class evc_Trafo : public ebs_Object {
  EBS_CLASS(evc_Trafo, ebs_Object);

 public:
  evc_Trafo() = default;

  // Whether the other trafo's cue images can stand in for this one's.
  virtual bool matches(const evc_Trafo& other) const = 0;

  virtual const ebs_ClassId& cueImageClassId() const = 0;
  virtual evc_CueImage& transform(const eim_Image& image, evc_CueImage& cueImage) const = 0;
};

class evc_TrafoPtr : public ert_TmplPtr<evc_Trafo> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  evc_TrafoPtr() = default;
  evc_TrafoPtr(const ert_TmplPtr& other) : ert_TmplPtr(other) {}

  // Points at a new trafo of the class; throws when that is no trafo class.
  evc_TrafoPtr& create(const ebs_ClassId& classId);
};

}  // namespace pictor
