// Builds the main visual cue of a face: a cue trafo turns the main image into a cue image, the cues
// at the main graph's node positions are taken from it, and the carrier keeps them, with the
// carrier's image id, as epi_MAIN_VISUAL_CUE.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/evc/cue_image.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"

namespace pictor {

// The stored cue is an evc_IdCue that wraps the extracted collection, or, with an "out cue ref",
// an object of the prototype's class assigned from the collection. The cue image and the wrapper
// live from one image to the next, until a trafo of another cue image class replaces them.
class epi_VisualCueCnv : public epi_Module {
  EBS_CLASS(epi_VisualCueCnv, epi_Module);

 public:
  epi_VisualCueCnv() = default;

  // Prepares the run-time objects for the carrier's main image and graph; throws when the trafo
  // reference holds no evc_Trafo or the carrier lacks either item.
  void init() const;

  // Also throws when the carrier has no image id.
  void inProcess() const override;

  // The cue image of the last run.
  const evc_CueImagePtr& cueImage() const { return cueImageE; }

  ebs_ObjectRef trafoRefE;   // an evc_Trafo
  ebs_ObjectRef outCueRefE;  // prototype of the stored cue; empty: the collection itself

 private:
  mutable evc_TrafoPtr trafoE;
  mutable evc_CueImagePtr cueImageE;
  mutable ert_TmplPtr<evc_IdCue> wrapperE;
  mutable ebs_ObjectPtr collectionE;  // an evc_CueCollection of the cue image's class
  mutable ebs_ObjectPtr imageE;       // the main byte image
  mutable ege_Cluster2D pointsE;      // the graph's node positions
};

}  // namespace pictor
