#include "pictor/face_toolkit/epi/module.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/epi/module_list.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(epi_Module);

namespace {

constexpr int32_t kModuleVersion = 201;

// Before version 2.01 two masks said which carriers a module takes; only these bits had a use.
constexpr uint32_t kApprovedMaskBit = 0x80000000;
constexpr uint32_t kUsedInputMaskBits = kApprovedMaskBit | 1;

}  // namespace

void epi_Module::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writePart, &Self::readPart);
  s.copied(&Self::moduleIdE);
  s.copied(&Self::graphicsE);
  s.copied(&Self::attachedObjectE);
  s.copied(&Self::processApprovedOnlyE);
}

void epi_Module::writePart(esm_OutStream& out) const {
  out.label("\nepi_Module version =    ");
  if (out.isText()) {
    out << ebs_Version(kModuleVersion);
  } else {
    out << kModuleVersion;
  }
  out.label("\n");
  out.field("module id =             ", moduleIdE);
  out.field("process approved only = ", processApprovedOnlyE);
}

void epi_Module::readPart(esm_InStream& in) {
  int32_t version = 0;
  const ebs_Version current(kModuleVersion);
  if (in.isText()) {
    // Some stored modules have no base part at all.
    if (!in.match("epi_Module version =")) {
      moduleIdE = 0;
      processApprovedOnlyE = false;
      return;
    }
    version = current.readStored(in, staticClassId());
  } else {
    version = in.value<int32_t>();
    current.checkNewer(version, staticClassId());
  }
  in.field("module id =", moduleIdE);
  if (version >= kModuleVersion) {
    in.field("process approved only =", processApprovedOnlyE);
  } else {
    readMasks(in);
  }
}

void epi_Module::readMasks(esm_InStream& in) {
  ebs_BitField inputMask;
  ebs_BitField outputMask;
  in.field("input process mask =", inputMask);
  in.field("output process mask =", outputMask);
  processApprovedOnlyE = inputMask.intersects(kApprovedMaskBit);
  constexpr const char* kSignature = "esm_InStream& epi_Module::read( esm_InStream& inA )";
  if ((inputMask.word() & ~kUsedInputMaskBits) != 0) {
    ert_printMessage("%s: module %s reading file %s\nincompatible bits in inprocess mask '%lx'",
                     kSignature, className(), in.fileName(), inputMask.word());
  }
  if (outputMask.word() != 0) {
    ert_printMessage("%s: module %s reading file %s\nincompatible bits in outprocess mask '%lx'",
                     kSignature, className(), in.fileName(), outputMask.word());
  }
}

ebs_ObjectPtr epi_Module::getParameter(const ebs_String& name) const {
  throw ert_Error(
      "ebs_ObjectPtr epi_Module::getParameter( const ebs_String& idStringA ) const: '%s' is not "
      "handled",
      name);
}

void epi_Module::setParameter(const ebs_String& name, const ebs_Object&) {
  throw ert_Error(
      "void epi_Module::setParameter( const ebs_String& idStringA, const ebs_Object& ): '%s' is "
      "not handled",
      name);
}

const epi_Module& epi_Module::in(const epi_CommonDCR& carrier) const {
  carrierE = carrier;
  if (processApprovedOnlyE && !carrierE.approved()) return *this;
  try {
    inProcess();
  } catch (const ert_Error& error) {
    throw ert_Error(
        "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
        "'%s':\n-> %s",
        className(), error.message());
  }
  return *this;
}

epi_CommonDCR epi_Module::out() const {
  outProcess();
  epi_CommonDCR result = commonDCR();
  // The carrier `in` fills, not the output carrier when a module names another one: the output
  // carrier keeps the status its output stage gave it.
  carrierE.approved(false);
  return result;
}

ebs_ObjectPtr epi_Module::execute(const ebs_String& command, const ebs_ObjectList&) {
  throw ert_Error(
      "ebs_ObjectPtr epi_Module::execute( const ebs_String& commandA, const ebs_ObjectList& ): no "
      "function matches comand '%s'",
      command);
}

const void* epi_Module::execute(const ebs_String& command, const void*) {
  throw ert_Error(
      "virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches "
      "command '%s'",
      command);
}

ebs_ObjectPtr epi_Module::sharedPtr(const ebs_String& name) const {
  return parentE ? parentE->sharedPtr(name) : ebs_ObjectPtr();
}

epi_ModulePtr& epi_ModulePtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(epi_Module::staticClassId())) {
    throw ert_Error(
        "epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA ): '%s' is not derived "
        "from epi_Module",
        classId.name());
  }
  return *this = ebs_ObjectPtr().create(classId);
}

epi_ModulePtr& epi_ModulePtr::operator=(const ebs_ObjectPtr& object) {
  if (!object) {
    release();
    return *this;
  }
  epi_Module* module = object.as<epi_Module>();
  if (!module) {
    throw ert_Error(
        "epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr& objectPtrA ): referenced "
        "class '%s' is not an 'epi_Module'",
        object->className());
  }
  assign(module);
  return *this;
}

void epi_ModulePtr::write(esm_OutStream& out) const {
  if (!out.isText()) out << static_cast<uint8_t>(get() != nullptr);
  if (get()) get()->write(out);
}

void epi_ModulePtr::read(esm_InStream& in) {
  release();
  if (in.isText()) {
    if (!ebs_ClassId::peek(in).isDerivedFrom(epi_Module::staticClassId())) return;
  } else if (in.value<uint8_t>() == 0) {
    return;
  }
  ebs_ObjectPtr object;
  object.read(in);
  *this = object;
}

epi_CommonDCR& operator>>(const epi_Module& module, epi_CommonDCR& carrier) {
  carrier = module.out();
  return carrier;
}

const epi_Module& operator>>(const epi_CommonDCR& carrier, const epi_Module& module) {
  return module.in(carrier);
}

}  // namespace pictor
