// The converters that only rework the bookkeeping of a carrier: its status word and its items.
//
// A converter does all its work in the input stage and handles no commands. Unlike other modules
// these run on carriers whose approved bit is clear as well.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

// new status = (old status & and mask) ^ xor mask. The defaults leave the status alone.
class epi_StatusCnv : public epi_Module {
  EBS_CLASS(epi_StatusCnv, epi_Module);

 public:
  epi_StatusCnv() { processApprovedOnlyE = false; }

  void inProcess() const override;

  ebs_BitField statusAndE = ebs_BitField::all();
  ebs_BitField statusXorE;
};

// Runs a list of actions on the carrier's items, in order. Each action is {kind, source, target}:
// kind 1 copies the source object onto the target id, kind 2 makes the target id name the source
// object itself; a target of epi_UNUSED removes the source item instead.
class epi_CopyCnv : public epi_Module {
  EBS_CLASS(epi_CopyCnv, epi_Module);

 public:
  enum Kind : int32_t { kCopy = 1, kReference = 2 };

  epi_CopyCnv() { processApprovedOnlyE = false; }

  void inProcess() const override;
  void clear() override { actionsE.size(0); }

  // The text line of one action, as the text stream holds it.
  ebs_String convert(const ebs_IntArr& action) const;

  // Appends an action.
  void add(Kind kind, epi_DCRID source, epi_DCRID target);

  ert_TmplArr<ebs_IntArr> actionsE;

 private:
  void writeActions(esm_OutStream& out) const;
  void readActions(esm_InStream& in);
};

}  // namespace pictor
