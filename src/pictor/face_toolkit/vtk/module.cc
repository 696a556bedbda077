#include "pictor/face_toolkit/vtk/module.h"

#include <cstring>
#include <mutex>
#include <type_traits>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/evc/std_relators.h"

namespace pictor {

static_assert(std::is_same_v<vtk_SimFuncPtr, evc_ExtRelator::SimFunction>);

namespace {

constexpr const char* kColorAdvice =
    "This module requires a color image.\nUse function vtk_DCR::readImage or vtk_DCR::putImage "
    "with type vtk_RGB_BYTE.\nIf your original image is monochrome, pass same values as RGB.\n";

// One object from the buffer, in either stream form.
ebs_ObjectRef readObject(const void* buffer, uint32_t bufferSize) {
  esm_InMemStream in(buffer, bufferSize, esm_IO_DETECT);
  ebs_ObjectRef object;
  in >> object;
  return object;
}

// Takes the object if it is a T; otherwise nothing changes, so that `held` never outlives its
// object.
template <class T>
bool takeIf(ebs_ObjectRef& object, ebs_ObjectRef& holder, T*& held) {
  T* typed = object.as<T>();
  if (!typed) return false;
  holder = std::move(object);
  held = typed;
  return true;
}

// A stream may hold a null reference, which has no class to name.
const char* classNameOf(const ebs_ObjectRef& object) {
  return object.empty() ? "(none)" : object->className();
}

}  // namespace

// A once-only flag rather than a plain one: a caller needs no guard of its own, and a single
// thread sees the same thing, a first call that starts everything and later ones that do nothing.
void vtk_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    for (const auto initLib : {vbs_initLib, vfr_initLib, vfh_initLib, vpf_initLib, vqc_initLib,
                               vgc_initLib, vlf_initLib, vcs_initLib, vcf_initLib, vfv_initLib,
                               vtr_initLib, vmm_initLib, vcr_initLib, vin_initLib}) {
      initLib();
    }
  });
}

void vtk_Module::in(const vtk_DCR&) const {
  throw vtk_Error("void vtk_Module::in( const vtk_DCR& dcrA ) const: function is not available");
}

vtk_DCR vtk_Module::out() const {
  throw vtk_Error("vtk_DCR vtk_Module::out() const: function is not available");
}

void* vtk_Module::execute(const char* name, const void* arguments) {
  epi_Module& target = module();
  try {
    return const_cast<void*>(target.execute(ebs_String(name), arguments));
  } catch (const ert_Error& error) {
    throw vtk_Error("void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\n%s",
                    error.what());
  }
}

bool vtk_Module::canExecute(const char* name) const {
  const epi_Module& target = module();
  try {
    return target.canExecute(ebs_String(name));
  } catch (const ert_Error& error) {
    throw vtk_Error("bool vtk_Module::canExecute( const char* nameA ) const:\n%s", error.what());
  }
}

void vtk_GeneralModule::read(const void* buffer, uint32_t bufferSize) {
  constexpr const char* kSignature =
      "void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA )";
  ebs_ObjectRef object;
  try {
    object = readObject(buffer, bufferSize);
  } catch (const ert_Error& error) {
    throw vtk_Error("Error in %s:\nReading memory buffer\n%s", kSignature, error.what());
  }
  if (!takeIf(object, moduleRefE, moduleE)) {
    throw vtk_Error("%s: invalid object '%s' in memory buffer", kSignature, classNameOf(object));
  }
}

epi_Module& vtk_GeneralModule::module() {
  if (!moduleE) throw vtk_Error("epi_Module& vtk_GeneralModule::module(): module is not loaded");
  return *moduleE;
}

const epi_Module& vtk_GeneralModule::module() const {
  if (!moduleE) {
    throw vtk_Error("const epi_Module& vtk_GeneralModule::module() const: module is not loaded");
  }
  return *moduleE;
}

void vtk_GeneralModule::in(const vtk_DCR& dcr) const {
  constexpr const char* kSignature = "void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const";
  const epi_Module& target = module();
  try {
    target.in(dcr.carrier());
  } catch (const ert_Error& error) {
    if (std::strstr(error.what(), "Color image required")) {
      throw vtk_Error("%s:\n%s\nOriginal Error: %s", kSignature, kColorAdvice, error.what());
    }
    throw vtk_Error("%s:\n%s", kSignature, error.what());
  }
}

vtk_DCR vtk_GeneralModule::out() const {
  const epi_Module& target = module();
  try {
    const epi_CommonDCR result = target.out();
    return vtk_DCR(&result);
  } catch (const ert_Error& error) {
    throw vtk_Error("vtk_DCR vtk_GeneralModule::out() const:\n%s", error.what());
  }
}

vtk_GeneralModule& vtk_GeneralModule::operator=(const vtk_GeneralModule& other) {
  if (this != &other) {
    moduleRefE = other.moduleRefE;  // a clone of the other's module
    moduleE = moduleRefE.as<epi_Module>();
  }
  return *this;
}

vtk_Relator& vtk_Relator::operator=(const vtk_Relator& other) {
  if (this != &other) {
    relatorRefE = other.relatorRefE;  // a clone of the other's relator
    relatorE = relatorRefE.as<evc_Relator>();
  }
  return *this;
}

void vtk_Relator::read(const void* buffer, uint32_t bufferSize) {
  constexpr const char* kSignature =
      "void vtk_Relator::read( void* bufferPtrA, uint32 bufferSizeA )";
  try {
    ebs_ObjectRef object = readObject(buffer, bufferSize);
    if (!takeIf(object, relatorRefE, relatorE)) {
      throw ert_Error("%s:\ninvalid relator module '%s'", kSignature, classNameOf(object));
    }
  } catch (const ert_Error& error) {
    throw vtk_Error("%s:\n%s", kSignature, error.what());
  }
}

}  // namespace pictor
