#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/epi/module_list.h"

namespace pictor {

// The copies are the class-checked assignment's: they wrap a copy of the other's module and leave
// this wrapper's own module fields as they were (a copy starts from the defaults).
EBS_DEFINE_VALUE_CLASS(epi_GeneralModule);

epi_GeneralModule::epi_GeneralModule(const epi_GeneralModule& other) : epi_GeneralModule() {
  wrapCopyOf(other);
}

epi_GeneralModule& epi_GeneralModule::operator=(const epi_GeneralModule& other) {
  wrapCopyOf(other);
  return *this;
}

// The stream holds the wrapped module alone, or nothing; assignment never changes the wrapper's
// own module fields.
void epi_GeneralModule::describe(ebs_Schema<Self>& s) {
  s.writer([](const Self& self, esm_OutStream& out) {
    if (self.wrappedE) self.wrappedE->write(out);
  });
  s.reader([](Self& self, esm_InStream& in) {
    // What was written by hand may still have the wrapper's own header.
    if (ebs_ClassId::peek(in) == staticClassId()) self.ebs_Object::read(in);
    self.wrappedE = in.value<ebs_ObjectPtr>();
  });
  s.assigner([](Self& self, const ebs_Object& source) {
    if (!ebs_isKindOf(source, epi_Module::staticClassId())) {
      ebs_throwCannotConvert(source, staticClassId(), ebs_ConvertText::kSpaced);
    }
    self.wrapCopyOf(source);
  });
}

// A wrapper passes on a copy of what it wraps; any other module is copied itself.
void epi_GeneralModule::wrapCopyOf(const ebs_Object& source) {
  const epi_Module* module = ebs_cast<epi_Module>(&source);
  if (const auto* wrapper = ebs_cast<Self>(&source)) module = wrapper->wrappedE.get();
  if (module == wrappedE.get()) return;
  if (!module) {
    wrappedE.release();
    return;
  }
  epi_ModulePtr copy;
  copy.create(module->classId());
  copy->assignFrom(*module);
  wrappedE = copy;
}

void epi_GeneralModule::resolveFileRefs() {
  if (wrappedE) wrappedE->resolveFileRefs();
}

void epi_GeneralModule::releaseBuffers() {
  if (wrappedE) wrappedE->releaseBuffers();
}

void epi_GeneralModule::inProcess() const {
  if (!wrappedE) return;
  wrappedE->graphics(graphics());
  inputDCR() >> *wrappedE;
}

void epi_GeneralModule::outProcess() const {
  if (!wrappedE) return;
  wrappedE->graphics(graphics());
  *wrappedE >> inputDCR();
}

ebs_ObjectPtr epi_GeneralModule::execute(const ebs_String& command,
                                         const ebs_ObjectList& arguments) {
  return wrappedE ? wrappedE->execute(command, arguments) : Base::execute(command, arguments);
}

const void* epi_GeneralModule::execute(const ebs_String& command, const void* arguments) {
  return wrappedE ? wrappedE->execute(command, arguments) : Base::execute(command, arguments);
}

bool epi_GeneralModule::canExecute(const ebs_String& command) const {
  return wrappedE && wrappedE->canExecute(command);
}

}  // namespace pictor
