// The base of every processing step of a face pipeline, and the counted pointer that holds one.
//
// A module owns a carrier. `in` hands it a carrier, whose items the module's carrier then shares,
// and runs the input stage; `out` runs the output stage and hands the carrier on. A module with
// several results gives them through repeated `out` calls, each approved, until one is not.
// Run-time settings come as string commands with argument blocks whose layout each module fixes,
// and as named parameters; the base handles none and throws.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/epi/common_dcr.h"

namespace pictor {

class ebs_ObjectList;
class epi_ModuleList;

class epi_Module : public ebs_Object {
  EBS_CLASS(epi_Module, ebs_Object);

 public:
  epi_Module() = default;

  // The carrier that `out` hands on.
  virtual epi_CommonDCR& commonDCR() const { return carrierE; }

  // The stages of the cycle. Both may change only the carrier and the run-time state.
  virtual void inProcess() const {}
  virtual void outProcess() const {}

  // The approved bit of the carrier.
  virtual bool approved() const { return commonDCR().approved(); }

  virtual epi_DataFlowType dataFlowType() const { return epi_DATA_PROCESS; }

  const egr_GraphicsPtr& graphics() const { return graphicsE; }
  virtual void graphics(const egr_GraphicsPtr& graphics) { graphicsE = graphics; }

  virtual ebs_ObjectPtr getParameter(const ebs_String& name) const;
  virtual void setParameter(const ebs_String& name, const ebs_Object& value);

  // The carrier shares the argument's items and takes its status; the input stage runs unless
  // only approved carriers are processed and this one is not. An ert_Error of the input stage is
  // rethrown with the module's class name in front.
  const epi_Module& in(const epi_CommonDCR& carrier) const;

  // Runs the output stage, returns a carrier that shares the result's items and status, and then
  // clears the approved bit of the module's own carrier.
  epi_CommonDCR out() const;

  // Forgets what the module carries from one image to the next.
  virtual void reset() {}

  // Commands: an exact text, and arguments as objects or as a block whose layout the command
  // fixes. A module that does not handle a command passes it to its base, which throws.
  virtual ebs_ObjectPtr execute(const ebs_String& command, const ebs_ObjectList& arguments);
  virtual const void* execute(const ebs_String& command, const void* arguments);
  virtual bool canExecute(const ebs_String& command) const { return false; }

  // The object that an enclosing list shares under the name, from the innermost list outwards;
  // empty when none has it.
  virtual ebs_ObjectPtr sharedPtr(const ebs_String& name) const;

  // The list that holds the module, which sets it; null for a module on its own.
  epi_ModuleList* parent() const { return parentE; }
  void parent(epi_ModuleList* list) { parentE = list; }

  int32_t moduleIdE = 0;
  bool processApprovedOnlyE = true;
  ebs_ObjectPtr attachedObjectE;  // copied and handed on, never interpreted here

 protected:
  // The carrier that `in` fills. Processing is const but changes it.
  epi_CommonDCR& inputDCR() const { return carrierE; }

 private:
  void writePart(esm_OutStream& out) const;
  void readPart(esm_InStream& in);
  void readMasks(esm_InStream& in);

  mutable epi_CommonDCR carrierE;
  egr_GraphicsPtr graphicsE;
  epi_ModuleList* parentE = nullptr;
};

class epi_ModulePtr : public ert_TmplPtr<epi_Module> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  epi_ModulePtr() = default;

  // Holds a new default module of the class; throws for a class that is no module.
  epi_ModulePtr& create(const ebs_ClassId& classId);

  // Shares the object, which must be a module; an empty pointer empties this one.
  epi_ModulePtr& operator=(const ebs_ObjectPtr& object);

  // Binary has a presence byte before the module; text has the module or nothing.
  void write(esm_OutStream& out) const;

  // Text holds a module only if the next object is one; otherwise nothing is read.
  void read(esm_InStream& in);
};

// The carrier takes the module's next result, and shares its items.
epi_CommonDCR& operator>>(const epi_Module& module, epi_CommonDCR& carrier);

// The module takes the carrier.
const epi_Module& operator>>(const epi_CommonDCR& carrier, const epi_Module& module);

}  // namespace pictor
