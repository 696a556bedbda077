// The modules that run classifiers in a face pipeline, behind a finder and a landmarker. Each
// reads the face's image and landmark graph (or its pre-template) from the carrier and writes its
// result back as the carrier's confidence:
//
// - `vcl_BinClassifierModule` writes the score, and files it under the classifier's tag among the
//   carrier's attributes;
// - `vcl_MultiClassifierModule` writes the winning class, its value and the value of every class;
// - `vcl_ScorerModule` runs no classifier: it maps a selection of the attributes that earlier
//   modules left (see carrier_inputs.h) to one score.
//
// A failing module leaves what it had already written to the carrier.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class vcl_BinClassifier;
class vcl_MultiClassifier;

class vcl_BinClassifierModule : public epi_Module {
  EBS_CLASS(vcl_BinClassifierModule, epi_Module);

 public:
  vcl_BinClassifierModule() = default;

  void inProcess() const override;

  // "get class tag": the argument is null or points to the int32 0; the result is the
  // classifier's tag as a C string, null when there is none or no classifier.
  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  ebs_ObjectRef classifierE;  // a vcl_BinClassifier
  bool passColorImageE = false;
};

class vcl_MultiClassifierModule : public epi_Module {
  EBS_CLASS(vcl_MultiClassifierModule, epi_Module);

 public:
  vcl_MultiClassifierModule() = default;

  void inProcess() const override;

  // "get number of classes" (no argument; an int32, or null without a classifier), "get class
  // tag" and "get class type" (an int32 class index; a C string and an int32). The int32 results
  // stay valid until the next command.
  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  // The number that the class type assoc gives the class's tag, or else the index plus 32768.
  // With an assoc, an index outside the classes throws.
  int32_t classType(int32_t classIndex) const;

  ebs_ObjectRef classifierE;      // a vcl_MultiClassifier
  ebs_ObjectRef classTypeAssocE;  // an ebs_IntAssoc from class tag to class type
  bool passColorImageE = false;
  int32_t classValueDcrIdE = -1;  // a further item for the winning value; negative for none

 private:
  // The classifier, or null; throws when it is of another kind.
  const vcl_MultiClassifier* attached(const char* signature) const;

  mutable int32_t resultE = 0;  // the number that a command answers with
};

class vcl_ScorerModule : public epi_Module {
  EBS_CLASS(vcl_ScorerModule, epi_Module);

 public:
  vcl_ScorerModule() = default;

  // Throws for attributes of the outdated emotion modules ("<joy>", "<surprise>", "<sorrow>").
  void inProcess() const override;

  ebs_ObjectRef attrSelectionE;  // an ebs_ObjectCollection of selections, one per vector element
  ebs_ObjectRef scalarMapE;      // an ets_ScalarMap
  ebs_String scoreTagE;          // the score's attribute name; empty for none
};

}  // namespace pictor
