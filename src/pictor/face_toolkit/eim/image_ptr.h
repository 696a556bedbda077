// The counted pointer through which images of any class are held, created and loaded.
#pragma once

#include "pictor/face_toolkit/eim/image.h"

namespace pictor {

class eim_ImagePtr : public ert_TmplPtr<eim_Image> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  eim_ImagePtr() = default;
  eim_ImagePtr(ert_TmplPtr<eim_Image> other) : ert_TmplPtr(std::move(other)) {}

  // Shares the other pointer's target, or empties for an empty one. A target that is no image
  // throws ert_Error and leaves this pointer as it was.
  eim_ImagePtr& operator=(const ebs_ObjectPtr& objectPtr);

  // Reads one image object, inline or by file reference. A next object that is no image throws
  // ert_Error before anything is consumed.
  esm_InStream& load(esm_InStream& in);

  // Points at a new empty image of the class, or of the class that holds the image type. A class
  // or type without one throws ert_Error and leaves this pointer as it was.
  eim_ImagePtr& create(const ebs_ClassId& classId);
  eim_ImagePtr& create(eim_ImageType type);
};

}  // namespace pictor
