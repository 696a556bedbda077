// Converter modules that end a face chain by storing the face's template as the carrier's visual
// cue (an evc_IdCue under the picture's id):
// - vfr_Converter takes Gabor jets at the nodes of a reference graph bent onto the face, with
//   optional features of image projectors, as raw jets, a float cue of their magnitudes (mapped,
//   cut and quantised by a cue mapper) or a complex float cue;
// - vfr_AdvancedConverter leaves the features to a feature-vector creator, then maps, cuts,
//   normalises and quantises its vector;
// - vfr_FusedConverter runs a list of converters one after another and bundles their templates
//   into one vfr_FusedCue.
// The first two answer "get template id" with the format id their templates get.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/float_cue.h"

namespace pictor {

class vfr_Converter : public epi_Module {
  EBS_CLASS(vfr_Converter, epi_Module);

 public:
  vfr_Converter() = default;

  // Throws for a carrier without picture, graph or image id, a missing reference graph, a cue
  // mapper that is no ebs_ObjectSet or selects a retired form, and the errors of the fits and the
  // compact cue. A failure while the template is made leaves the visual cue without template.
  void inProcess() const override;
  void reset() override { preparedE = false; }

  ebs_ObjectPtr execute(const ebs_String& command, const ebs_ObjectList& arguments) override;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  // The format id of the mapped template: the overlay, with the bits of the cue mapper's entry 4.
  int32_t templateId() const;

  // Retired composite templates: both throw.
  ebs_ObjectRef createCpsCue(const ebs_ObjectCollection& mapArr, const ets_FloatVec& vec) const;
  ebs_ObjectRef createCscCue(const ebs_ObjectCollection& mapArr, const ets_FloatVec& vec) const;

  void resolveFileRefs() override;

  ebs_ObjectRef lmRefE;     // an optional epi_Module run first
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph
  float scaleFactorE = 1;   // about the reference graph's centre
  int32_t workWidthE = 128;
  bool histEqualizationE = true;
  egc_GaborParam gaborParamE;
  bool createAbsFloatCueE = false;
  bool createCplFloatCueE = false;
  int32_t subSpaceDimE = -1;  // leading components that the mapped template keeps; -1 for all
  int32_t cueBitsE = 32;      // 32 keeps floats
  int32_t cueFormatIdOverlayE = 0;
  // An optional ebs_ObjectSet: 1 a collection of ets_VectorMaps applied in order, 2 and 3 the
  // fermi center and factor, 4 bits for the format id; 8 (and 9) select a retired form.
  ebs_ObjectRef cueMapperRefE;
  bool centerGraphE = false;         // move the scaled reference to the work picture's middle
  ebs_ObjectRef imageProjectorRefE;  // a vfs_ImageProjector or a collection of them
  int32_t ipjSubDimE = -1;           // at most this many projector features; -1 for all

 private:
  ebs_ObjectRef mappedCue(const ets_FloatVec& vec, const char* signature) const;

  mutable bool preparedE = false;
  int32_t templateIdE = 0;
};

class vfr_AdvancedConverter : public epi_Module {
  EBS_CLASS(vfr_AdvancedConverter, epi_Module);

 public:
  vfr_AdvancedConverter() = default;

  // Throws for a missing or wrong creator, a cue mapper that is no ebs_ObjectSet, the retired
  // confidence cue (after the template is stored), and the errors of the creator and the compact
  // forms.
  void inProcess() const override;

  ebs_ObjectPtr execute(const ebs_String& command, const ebs_ObjectList& arguments) override;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef lmRefE;
  ebs_ObjectRef featureVectorCreatorE;  // a vfr_FeatureVectorCreator
  ebs_ObjectRef cueMapperRefE;          // an optional ebs_ObjectSet: entries 1, 2 and 3
  int32_t outDimE = -1;                 // at most this many components; -1 for all
  int32_t cueBitsE = 8;                 // 32 keeps floats
  int32_t cueFormatIdE = 0;             // also the template id
  float fermiCenterE = -1;              // -1 keeps the one of the cue or the mapper
  float fermiFactorE = -1;
  bool setConfidenceE = false;  // the creator's confidence becomes the carrier's
  bool normalizeVecE = true;
  bool createObjectCueE = false;  // an evc_ObjectCue of the vector and its length
  bool createConfCueE = false;    // retired: the conversion fails

 private:
  int32_t templateIdE = 0;
};

class vfr_FusedConverter : public epi_Module {
  EBS_CLASS(vfr_FusedConverter, epi_Module);

 public:
  vfr_FusedConverter() = default;

  // Each converter sees the carrier as the one before left it; part i of the fused cue is the
  // template that converter i stored (the cue inside an evc_IdCue, else the stored cue itself).
  // Throws for a carrier without image id and in the words of a failing converter; the carrier
  // then keeps what the earlier converters put into it.
  void inProcess() const override;

  void resolveFileRefs() override { converterListE.resolveFileRefs(); }
  void clear() override { converterListE.clear(); }

  ebs_ObjectList converterListE;  // epi_Modules
};

// Applies the cue mapper: the vector maps of entry 1 in order, and the fermi center and factor of
// entries 2 and 3 into the cue. Throws, with the signature, "Wrong cue mapper" for a mapper that
// is no ebs_ObjectSet.
void vfr_applyCueMapper(const ebs_ObjectRef& mapper, ets_FloatVec& vec, evc_FermiCue& cue,
                        const char* signature);

}  // namespace pictor
