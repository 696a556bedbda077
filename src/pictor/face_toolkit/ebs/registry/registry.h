// The class registry: branches hold libraries, and libraries hold class tables.
//
// The first letter of a class name is its branch's tag, the next two are its library's. Each
// library's start-up (libraries.h) registers its table once; nothing is ever unregistered. A table
// that contradicts itself is an ert_Error at registration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pictor/face_toolkit/ebs/class_id.h"

namespace pictor {

class ebs_BranchId;

using ebs_BranchType = int32_t;

// branch * 1024 + the library's position in the branch.
using ebs_LibType = int32_t;

// Creates an object of one of the library's classes, or throws.
using ebs_CreateFPtr = ebs_Object* (*)(uint32_t classId);

inline constexpr uint32_t ebs_kBranchCount = 15;

class ebs_LibId {
 public:
  constexpr ebs_LibId(ebs_LibType type, const char* tag, const char* name = "Reserved")
      : typeE(type), tagE(tag), nameE(name) {}

  ebs_LibType type() const { return typeE; }
  const char* tag() const { return tagE; }
  const char* name() const { return nameE; }
  const ebs_BranchId* branch() const { return branchE; }

  // The class table; empty until the library is registered.
  int32_t size() const { return sizeE; }
  const ebs_ClassId* begin() const { return classesE; }
  const ebs_ClassId* end() const { return classesE + sizeE; }

  // The record of a class name: null from the first, an error from the second when there is none.
  const ebs_ClassId* find(const char* className) const;
  const ebs_ClassId& libId(const char* className) const;

  ebs_Object* create(uint32_t classId) const { return createE(classId); }

  void init(int32_t size, ebs_ClassId* classes, ebs_CreateFPtr create, const ebs_BranchId* branch);

 private:
  ebs_LibType typeE;
  const char* tagE;
  const char* nameE;
  int32_t sizeE = 0;
  const ebs_ClassId* classesE = nullptr;
  ebs_CreateFPtr createE = nullptr;
  const ebs_BranchId* branchE = nullptr;
};

class ebs_BranchId {
 public:
  constexpr ebs_BranchId(ebs_BranchType id, const char* tag, const char* name = "Reserved")
      : idE(id), tagE(tag), nameE(name) {}

  ebs_BranchType id() const { return idE; }
  const char* tag() const { return tagE; }
  const char* name() const { return nameE; }

  // The library slots; empty until the branch is registered.
  int32_t size() const { return sizeE; }
  const ebs_LibId* begin() const { return librariesE; }
  const ebs_LibId* end() const { return librariesE + sizeE; }

  // The library whose tag are the first two characters given: null from the first, an error from
  // the second when there is none.
  const ebs_LibId* find(const char* tag) const;
  const ebs_LibId& libId(const char* tag) const;

  void init(int32_t size, const ebs_LibId* libraries);

 private:
  ebs_BranchType idE;
  const char* tagE;
  const char* nameE;
  int32_t sizeE = 0;
  const ebs_LibId* librariesE = nullptr;
};

// The branch of an index below ebs_kBranchCount, with the libraries registered so far.
const ebs_BranchId& ebs_branch(uint32_t index);

void ebs_branchRegistryInit();
void ebs_registerBranch(ebs_BranchType branchType, const ebs_LibId* libraries, uint32_t size);

// Register a library of branch 0 and of branch 1. Its classes' bases must be registered already.
void ebs_registerLib(ebs_LibType type, ebs_ClassId* classes, int32_t size, ebs_CreateFPtr create);
void vbs_registerLib(ebs_LibType type, ebs_ClassId* classes, int32_t size, ebs_CreateFPtr create);

// What the tables are written with.

constexpr ebs_ClassId ebs_classRow(ebs_LibType library, uint32_t position, const char* name,
                                   const char* baseName = "ebs_Object") {
  return {static_cast<uint32_t>(library) << ebs_kLibraryShift | position, name, baseName};
}

// The body of every library's creation function. `idFormat` prints an id beyond the table.
ebs_Object* ebs_createFromTable(const ebs_ClassId* classes, size_t size, uint32_t classId,
                                const char* idFormat = "%u");

}  // namespace pictor
