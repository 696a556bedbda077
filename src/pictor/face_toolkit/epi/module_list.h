// A chain of modules run as one module, and the one-member wrapper that stands for any module.
//
// A list hands its carrier from member to member, or tries its members as alternatives and keeps
// the best result (epi_ModuleListMode). It passes a command to the one member, anywhere down its
// nested lists, that handles it, and it shares named objects with its members.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/epi/shared_items.h"
#include "pictor/face_toolkit/ert/list.h"

namespace pictor {

class epi_ModuleList : public epi_Module {
  EBS_CLASS(epi_ModuleList, epi_Module);

 public:
  epi_ModuleList() = default;

  int32_t moduleCount() const { return membersE.size(); }

  // The member at the index; an ert_RangeError outside [0, count - 1].
  const epi_Module& module(int32_t index) const;
  epi_Module& module(int32_t index);

  // A new default module of the class at the index, 0 to the count; throws for a class that is
  // no module.
  epi_Module& insert(int32_t index, const ebs_ClassId& classId);

  // A deep copy of the module at the index.
  epi_Module& insert(int32_t index, const epi_Module& module);
  epi_Module& append(const epi_Module& module) { return insert(moduleCount(), module); }

  // Removes every member; mode, shared items and data flow type stay.
  void clear() override;
  void resolveFileRefs() override;
  void releaseBuffers() override;

  void inProcess() const override;
  void outProcess() const override;

  // The last member's, or the list's own when it is empty.
  bool approved() const override;

  // A source when the first member is one, a sink when the last is one, else a process.
  epi_DataFlowType dataFlowType() const override { return dataFlowTypeE; }

  // The list's and every member's.
  void graphics(const egr_GraphicsPtr& graphics) override;
  void reset() override;

  // Throw unless exactly one member handles the command.
  ebs_ObjectPtr execute(const ebs_String& command, const ebs_ObjectList& arguments) override;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  ebs_ObjectPtr sharedPtr(const ebs_String& name) const override;

  epi_ModuleListMode modeE = epi_SEQUENTIAL_PROCESSING;
  epi_SharedItemManager sharedItemsE;

 private:
  void copyMembers(const epi_ModuleList& source);
  void rebuildFrom(const ebs_ObjectCollection& objects);
  void adoptMembers();

  // The one member that handles the command; throws under the signature when there is none or
  // several.
  epi_Module* handler(const ebs_String& command, const char* signature) const;

  void writeAll(esm_OutStream& out) const;
  void readAny(esm_InStream& in);
  void readText(esm_InStream& in);
  void readBinary(esm_InStream& in);

  void processSink(epi_CommonDCR& carrier) const;
  void selectHighestConfidence(epi_CommonDCR& carrier, bool firstApproval) const;
  void selectHighestConfidenceFrugally(epi_CommonDCR& carrier) const;

  ert_TmplList<epi_ModulePtr> membersE;
  epi_DataFlowType dataFlowTypeE = epi_DATA_PROCESS;
};

// Holds any module and behaves as it in a chain. Assignment from a module wraps a deep copy.
class epi_GeneralModule : public epi_Module {
  EBS_CLASS(epi_GeneralModule, epi_Module);

 public:
  epi_GeneralModule() = default;

  const epi_ModulePtr& wrapped() const { return wrappedE; }

  void clear() override {}
  void resolveFileRefs() override;
  void releaseBuffers() override;

  void inProcess() const override;
  void outProcess() const override;

  ebs_ObjectPtr execute(const ebs_String& command, const ebs_ObjectList& arguments) override;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

 private:
  void wrapCopyOf(const ebs_Object& source);

  epi_ModulePtr wrappedE;
};

}  // namespace pictor
