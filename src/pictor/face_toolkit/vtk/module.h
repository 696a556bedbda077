// The public module handles: the application loads each face module from the bytes of a module
// file and drives it through these, without touching the toolkit's classes. Every failure comes
// out as a vtk_Error whose text opens with the public operation's signature.
//
// The calling order: construct, `read`, any number of `canExecute` / `execute`, then per picture
// `in` once and `out` until the carrier it returns is not approved. A handle serves one thread at
// a time.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vtk/dcr.h"

namespace pictor {

class epi_Module;
class evc_Relator;

// The application's similarity of two exported templates, with the context that it was handed
// together with the function. An evc_ExtRelator holds one.
using vtk_SimFuncPtr = float (*)(void* contextPtrA, const uint32_t* template1A,
                                 const uint32_t* template2A);

// Starts every toolkit library that a module file may name. Only the first call does anything;
// calls may come from any thread.
void vtk_initLib();

class vtk_Module {
 public:
  vtk_Module() = default;
  vtk_Module(const vtk_Module&) = delete;
  vtk_Module& operator=(const vtk_Module&) = delete;
  virtual ~vtk_Module() = default;

  // The loaded module; throws when there is none.
  virtual epi_Module& module() = 0;
  virtual const epi_Module& module() const = 0;

  // The picture, or the face, to work on, and the results one by one. This base has neither.
  virtual void in(const vtk_DCR& dcr) const;
  virtual vtk_DCR out() const;

  // A command with its argument block, whose layout the command fixes; returns its result block.
  void* execute(const char* name, const void* arguments);
  bool canExecute(const char* name) const;
};

class vtk_GeneralModule : public vtk_Module {
 public:
  vtk_GeneralModule() = default;

  // Reads one module, text or binary, from the buffer; bytes after it are ignored. A buffer that
  // holds no module leaves the module loaded before.
  void read(const void* buffer, uint32_t bufferSize);

  epi_Module& module() override;
  const epi_Module& module() const override;

  void in(const vtk_DCR& dcr) const override;
  // Shares the result's items.
  vtk_DCR out() const override;

  // Holds a copy of the other handle's module, or nothing when it has none; the two handles then
  // run apart, each on its own thread if need be.
  vtk_GeneralModule& operator=(const vtk_GeneralModule& other);

 private:
  ebs_ObjectRef moduleRefE;
  epi_Module* moduleE = nullptr;  // the object that moduleRefE holds, or null
};

// A relator module, read the same way; it compares face templates.
class vtk_Relator {
 public:
  vtk_Relator() = default;
  vtk_Relator(const vtk_Relator&) = delete;
  virtual ~vtk_Relator() = default;
  // Holds a copy of the other handle's relator, or nothing when it has none.
  virtual vtk_Relator& operator=(const vtk_Relator& other);

  // A buffer that holds no relator leaves the relator loaded before.
  void read(const void* buffer, uint32_t bufferSize);

  // Null until a relator is read.
  const evc_Relator* relator() const { return relatorE; }

 private:
  // The handle keeps the relator alone: no operation of it keeps working values beside it.
  ebs_ObjectRef relatorRefE;
  evc_Relator* relatorE = nullptr;  // the object that relatorRefE holds, or null
};

}  // namespace pictor
