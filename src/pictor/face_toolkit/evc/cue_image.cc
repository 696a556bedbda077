#include "pictor/face_toolkit/evc/cue_image.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// Fills the similarities with compare(index, x, y) for each point.
template <class Compare>
void compareAtPoints(const ege_Cluster2D& points, ebs_FloatArr& similarities, Compare compare) {
  similarities.size(points.size());
  for (int32_t i = 0; i < points.size(); ++i) {
    similarities[i] = compare(i, points[i].x, points[i].y);
  }
}

}  // namespace

EBS_DEFINE_ABSTRACT_VALUE_CLASS(evc_CueImage);

void evc_CueImage::describe(ebs_Schema<Self>&) {}

bool evc_CueImage::cueClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(evc_Cue::staticClassId());
}

evc_CueCollection& evc_CueImage::extractCues(const ege_Cluster2D& points,
                                             evc_CueCollection& cues) const {
  auto* target = ebs_cast<evc_CueArr>(&cues);
  if (!target) {
    throw ert_Error(
        "virtual evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
        "outCueCollectionA ) const: cannot store extracted cues into '%s'",
        cues.className());
  }
  target->arrE.size(points.size());
  if (points.empty()) return cues;
  target->arrE.create(cue(points[0].x, points[0].y).classId());
  for (int32_t i = 0; i < points.size(); ++i) {
    target->arrE[i]->assignFrom(cue(points[i].x, points[i].y));
  }
  return cues;
}

void evc_CueImage::simArr(const ege_Cluster2D& points, const evc_CueCollection& cues,
                          ebs_FloatArr& similarities) const {
  compareAtPoints(points, similarities,
                  [&](int32_t i, float x, float y) { return sim(x, y, cues.cue(i)); });
}

void evc_CueImage::simArr(const evc_CueCollection& cues, const ege_Cluster2D& points,
                          ebs_FloatArr& similarities) const {
  compareAtPoints(points, similarities,
                  [&](int32_t i, float x, float y) { return sim(cues.cue(i), x, y); });
}

void evc_CueImage::dispArr(const ege_Cluster2D& points, const evc_CueCollection& cues,
                           ebs_FloatArr& similarities, ets_Float2DVecArr& displacements) const {
  displacements.size(points.size());
  compareAtPoints(points, similarities, [&](int32_t i, float x, float y) {
    return disp(x, y, cues.cue(i), displacements[i]);
  });
}

void evc_CueImage::dispArr(const evc_CueCollection& cues, const ege_Cluster2D& points,
                           ebs_FloatArr& similarities, ets_Float2DVecArr& displacements) const {
  displacements.size(points.size());
  compareAtPoints(points, similarities, [&](int32_t i, float x, float y) {
    return disp(cues.cue(i), x, y, displacements[i]);
  });
}

evc_CueImagePtr& evc_CueImagePtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(evc_CueImage::staticClassId())) {
    throw ert_Error(
        "evc_CueImagePtr& evc_CueImagePtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is "
        "not a cue image",
        classId.name());
  }
  assign(&ebs_checkedCast<evc_CueImage>(*ebs_ObjectPtr().create(classId)));
  return *this;
}

EBS_DEFINE_ABSTRACT_CLASS(evc_Trafo);

evc_TrafoPtr& evc_TrafoPtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(evc_Trafo::staticClassId())) {
    throw ert_Error(
        "evc_TrafoPtr& evc_TrafoPtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is not a "
        "trafo",
        classId.name());
  }
  assign(&ebs_checkedCast<evc_Trafo>(*ebs_ObjectPtr().create(classId)));
  return *this;
}

void evc_Trafo::describe(ebs_Schema<Self>&) {}

}  // namespace pictor
