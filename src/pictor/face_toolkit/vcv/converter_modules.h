// The modules at the end of a face chain that put a template of the face into the carrier.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/vcv/sdk_cues.h"

namespace pictor {

// Turns the carrier's picture and landmark graph into a template through its cue creator, with a
// score from a scorer module, a carrier attribute or the preset. In the pre-template modes it
// stores a pre-template of the face instead ("out"), makes the template from a stored one ("in"),
// or puts the face back into the carrier from it ("restore"). A carrier with only a pre-template
// is converted from that in every mode.
class vcv_ConverterModule : public epi_Module {
  EBS_CLASS(vcv_ConverterModule, epi_Module);

 public:
  enum ProcessMode : int32_t { kOff = 0, kOut = 1, kIn = 2, kRestore = 3 };

  vcv_ConverterModule() = default;

  void inProcess() const override;

  // "get template id" returns a pointer to the cue creator's format id (-1 without one); "set
  // pretemplate mode" takes "off", "out", "in" or "restore" in any case.
  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;
  void resolveFileRefs() override;

  float presetScoreE = 0.7f;
  ebs_ObjectRef lmRefE;          // an epi_Module that refines the graph
  ebs_ObjectRef scorerRefE;      // an epi_Module whose carrier confidence is the score
  ebs_String scoreTagE;          // the attribute that holds the score
  ebs_ObjectRef cueCreatorE;     // a vcv_CueCreator
  ebs_ObjectRef preCueCreatorE;  // an evc_PreCueCreator
  int32_t processModeE = kOff;

 private:
  int32_t templateIdE = -1;
};

// Hands each face to a plug-in outside the toolkit, and the template that the plug-in returns on
// to the next module as an SDK template. The plug-in's context and functions come from
// `connect`; until then the module fails on its first face.
class vcv_ConverterPluginModule : public epi_Module {
  EBS_CLASS(vcv_ConverterPluginModule, epi_Module);

 public:
  // Receives a face's carrier.
  using ImageFunction = void (*)(void* context, const epi_CommonDCR& carrier);
  // Fills the template id and body of the face handed over longest ago and returns its score.
  using CueFunction = float (*)(void* context, int32_t* templateId, ebs_ByteArr& body);

  vcv_ConverterPluginModule() = default;

  void connect(void* context, ImageFunction image, CueFunction cue);

  epi_CommonDCR& commonDCR() const override { return outDcrE; }
  void inProcess() const override;
  void outProcess() const override;

  // The SDK template of a plug-in's body, with the header that "compact header" chooses.
  vcv_SdkCue createCue(int32_t templateId, const ebs_ByteArr& body) const;
  void resolveFileRefs() override { imageTrafoRefE.resolveFileRefs(); }

  ebs_ObjectRef imageTrafoRefE;  // a vde_ImageTrafo that normalises the picture first
  bool compactHeaderE = false;

 private:
  void* contextPtrE = nullptr;
  ImageFunction imageFuncPtrE = nullptr;
  CueFunction cueFuncPtrE = nullptr;
  mutable int32_t pendingCountE = 0;
  mutable epi_CommonDCR outDcrE;
};

}  // namespace pictor
