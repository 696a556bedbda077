// The converter module of compact templates: at the end of a face chain it turns the carrier's
// face into a vqc_Cue through a feature-vector creator and the quantiser, or, in the pre-template
// modes of vcv/pre_templates.h, stores or uses a pre-template instead.
#pragma once

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

// The text of the pre-template creator that "out" sets up when the converter has none: a
// vpt_SclPreCueCreator on the master graph (master_graph.h).
std::string vqc_defaultPreCueCreatorText();

class vqc_Converter : public epi_Module {
  EBS_CLASS(vqc_Converter, epi_Module);

 public:
  vqc_Converter() = default;

  // Makes the template (modes "off" and "in"), stores a pre-template ("out") or restores the
  // pre-template's face ("restore"). Throws for a carrier without what the mode needs, and for a
  // missing or wrong creator, quantiser or norm relator.
  void inProcess() const override;

  // "get template id" returns a pointer to the cue format id; "set pretemplate mode" takes "off",
  // "out", "in" or "restore" in any case, and for "out" sets up the default pre-template creator
  // when there is none. Throws for another mode and for a null argument.
  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;
  void resolveFileRefs() override;

  ebs_ObjectRef lmRefE;                    // an epi_Module that refines the graph first, or none
  ebs_ObjectRef featureVectorCreatorRefE;  // a vcv_FeatureVectorCreator
  ebs_ObjectRef qtzRefE;                   // a vqc_Quantizer
  int32_t cueFormatIdE = 0;                // of every template, and the id of new pre-templates
  ebs_ObjectRef normRelatorRefE;           // a vqc_Relator for the inverse norm, or none
  bool setConfidenceE = false;             // whether the creator's confidence goes on the carrier
  int32_t preCueModeE = 0;                 // a vcv_PreTemplateMode
  ebs_ObjectRef preCueCreatorE;            // an evc_PreCueCreator, for "out"
};

}  // namespace pictor
