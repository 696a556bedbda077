#include "pictor/face_toolkit/ebs/registry/registry.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

constexpr size_t kLibraryTagLength = 2;
constexpr size_t kPrefixLength = 3;

// clang-format off
ebs_BranchId branches[ebs_kBranchCount] = {
    {0, "e", "Kernel"}, {1, "v", "ZuzadoRuzuzoz"}, {2, "b"}, {3, "a"}, {4, "c"}, {5, "d"}, {6, "u"},
    {7, "p"}, {8, "x"}, {9, "h"}, {10, "s"}, {11, "t"}, {12, "n"}, {13, "i"}, {14, "o"},
};
// clang-format on

ebs_LibId generalLibraries[] = {
    {0, "bs", "Basic"},
    {1, "ts", "Tensor"},
    {2, "gr", "Graphics"},
    {3, "ge", "Geometry"},
    {4, "im", "Image"},
    {5, "ap"},
    {6, "it"},
    {7, "gp", "Graph"},
    {8, "uc"},
    {9, "cm"},
    {10, "gm"},
    {11, "pi", "API"},
    {12, "st", "Statistics"},
    {13, "nn", "NeuralNet"},
    {14, "an"},
    {15, "em"},
    {16, "ui"},
    {17, "ms"},
    {18, "hc"},
    {19, "gu"},
    {20, "mc"},
    {21, "vc", "VisualCue"},
    {22, "gc", "GaborCue"},
    {23, "sa"},
    {24, "ov"},
    {25, "fg"},
    {26, "au"},
    {27, "ai"},
    {28, "zp"},
    {29, "vs"},
    {30, "va"},
    {31, "rf", "RectangleFeature"},
};

ebs_LibId faceLibraries[] = {
    {1024, "bs", "v_Basic"},
    {1025, "fr", "v_FaceRec"},
    {1026, "tk"},
    {1027, "te"},
    {1028, "tt"},
    {1029, "ft"},
    {1030, "ap"},
    {1031, "ke"},
    {1032, "ca"},
    {1033, "cu"},
    {1034, "se"},
    {1035, "st"},
    {1036, "ge"},
    {1037, "sr"},
    {1038, "sd"},
    {1039, "sc"},
    {1040, "cb"},
    {1041, "re"},
    {1042, "sa"},
    {1043, "fs", "v_FRStatistics"},
    {1044, "fx"},
    {1045, "fh", "v_FRHighRes"},
    {1046, "bf", "v_BitFeature"},
    {1047, "be"},
    {1048, "oc"},
    {1049, "fd"},
    {1050, "si"},
    {1051, "rd"},
    {1052, "pf", "v_PatchFeature"},
    {1053, "pe"},
    {1054, "tn"},
    {1055, "de", "v_Detector"},
    {1056, "pr"},
    {1057, "lm"},
    {1058, "pc"},
    {1059, "qc", "v_QuantumCue"},
    {1060, "gc", "v_GenderClassifier"},
    {1061, "lf", "v_PolyFeature"},
    {1062, "cs", "v_CueSearcher"},
    {1063, "cf", "v_ChromeFeature"},
    {1064, "fv", "v_FeatureVectorCreator"},
    {1065, "tr", "v_Tracker"},
    {1066, "cl", "v_Classifier"},
    {1067, "pt", "v_PreCue"},
    {1068, "op", "v_Operator"},
    {1069, "pi", "v_PreImage"},
    {1070, "cv", "v_Converter"},
    {1071, "tp", "v_Topology"},
    {1072, "mm", "v_ModelManager"},
    {1073, "cr", "v_Clusterer"},
    {1074, "in", "v_ImageNeuralNet"},
};

// Held while the tables change. Lookups take no lock: the start-up is over before other threads
// look classes up.
std::mutex registrationMutex;

const ebs_CreatorOffer* firstOffer = nullptr;

const ebs_BranchId* findBranch(const char* className) {
  for (const ebs_BranchId& branch : branches) {
    if (branch.tag()[0] == className[0]) return &branch;
  }
  return nullptr;
}

// The lookups among what is registered so far. They give null for an unknown class.

const ebs_ClassId* findClass(const char* className) {
  const ebs_BranchId* branch = findBranch(className);
  const ebs_LibId* library = branch ? branch->find(className + 1) : nullptr;
  const ebs_ClassId* record = library ? library->find(className) : nullptr;
  return record && record->isClass() ? record : nullptr;
}

const ebs_ClassId* findRow(uint32_t id) {
  const uint32_t branchIndex = id >> ebs_kBranchShift;
  const auto libraryIndex = static_cast<int32_t>(id >> ebs_kLibraryShift & ebs_kLibraryMask);
  const auto position = static_cast<int32_t>(id & ebs_kClassMask);
  if (branchIndex >= ebs_kBranchCount || libraryIndex >= branches[branchIndex].size()) {
    return nullptr;
  }
  const ebs_LibId& library = branches[branchIndex].begin()[libraryIndex];
  return position < library.size() ? library.begin() + position : nullptr;
}

bool meansNoBase(std::string_view baseName) {
  return baseName.empty() ||
         (baseName.size() > kPrefixLength && baseName.substr(kPrefixLength + 1) == "NoClass");
}

template <size_t kSlots>
void registerInBranch(ebs_BranchType branchType, ebs_LibId (&libraries)[kSlots],
                      const char* rangeError, ebs_LibType type, ebs_ClassId* classes, int32_t size,
                      ebs_CreateFPtr create) {
  const std::lock_guard lock(registrationMutex);
  if (branches[branchType].size() == 0) ebs_registerBranch(branchType, libraries, kSlots);
  const uint32_t index = type & ebs_kLibraryMask;
  if (index >= kSlots) throw ert_Error(rangeError, index, kSlots - 1);
  libraries[index].init(size, classes, create, &branches[branchType]);
}

}  // namespace

ebs_CreatorOffer::ebs_CreatorOffer(const char* className, ebs_ClassId::Creator creator)
    : classNameE(className), creatorE(creator) {
  const std::lock_guard lock(registrationMutex);
  nextE = firstOffer;
  firstOffer = this;
  // Another static initialiser may have started the library already.
  if (const ebs_ClassId* record = findClass(className)) {
    const_cast<ebs_ClassId*>(record)->creatorE = creator;
  }
}

ebs_ClassId::Creator ebs_CreatorOffer::find(const char* className) {
  for (const ebs_CreatorOffer* offer = firstOffer; offer; offer = offer->nextE) {
    if (std::strcmp(offer->classNameE, className) == 0) return offer->creatorE;
  }
  return nullptr;
}

void ebs_ClassId::init(const ebs_LibId* library) {
  constexpr const char* kInit = "ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA )";
  if (libraryE) throw ert_Error("%s: attempt to initialize class '%s' twice", kInit, nameE);
  libraryE = library;
  creatorE = ebs_CreatorOffer::find(nameE);
  baseE = findClass(baseNameE);
  if (!baseE && !meansNoBase(baseNameE)) {
    throw ert_Error("%s: attempt to initialize class '%s': could not find base class '%s'", kInit,
                    nameE, baseNameE);
  }
}

const ebs_ClassId* ebs_LibId::find(const char* className) const {
  for (const ebs_ClassId& record : *this) {
    if (std::strcmp(record.name(), className) == 0) return &record;
  }
  return nullptr;
}

const ebs_ClassId& ebs_LibId::libId(const char* className) const {
  if (const ebs_ClassId* record = find(className)) return *record;
  throw ert_Error(
      "const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class '%s' "
      "in library '%s'",
      className, nameE);
}

void ebs_LibId::init(int32_t size, ebs_ClassId* classes, ebs_CreateFPtr create,
                     const ebs_BranchId* branch) {
  constexpr const char* kInit =
      "ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr "
      "createFPtrA, const ebs_BranchId* branchIdPtrA )";
  if (branchE) {
    throw ert_Error("%s: attempt to initialize library '%s' in branch '%s' twice", kInit, nameE,
                    branch->name());
  }
  createE = create;
  sizeE = size;
  classesE = classes;
  branchE = branch;
  for (int32_t position = 0; position < size; ++position) {
    const auto stated = static_cast<int32_t>(classes[position].id() & ebs_kClassMask);
    if (stated != position) {
      throw ert_Error(
          "%s: \ninitializing library '%s' in branch '%s':\nmasked class id number '%i' of class "
          "'%s' and class registration position '%i' does not match",
          kInit, nameE, branch->name(), stated, classes[position].name(), position);
    }
  }
  for (int32_t position = 0; position < size; ++position) classes[position].init(this);
}

const ebs_LibId* ebs_BranchId::find(const char* tag) const {
  for (const ebs_LibId& library : *this) {
    if (std::strncmp(library.tag(), tag, kLibraryTagLength) == 0) return &library;
  }
  return nullptr;
}

const ebs_LibId& ebs_BranchId::libId(const char* tag) const {
  if (const ebs_LibId* library = find(tag)) return *library;
  throw ert_Error(
      "const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary with "
      "tag '%.2s' in branch '%s'",
      tag, nameE);
}

void ebs_BranchId::init(int32_t size, const ebs_LibId* libraries) {
  constexpr const char* kInit =
      "ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA )";
  if (librariesE) throw ert_Error("%s: attempt to register branch '%s' twice", kInit, nameE);
  sizeE = size;
  librariesE = libraries;
  for (int32_t position = 0; position < size; ++position) {
    const auto stated = static_cast<int32_t>(libraries[position].type() & ebs_kLibraryMask);
    if (stated != position) {
      throw ert_Error(
          "%s: initializing branch '%s':\nmasked library id number '%i' of library '%s' and "
          "library registration position '%i' does not match",
          kInit, nameE, stated, libraries[position].name(), position);
    }
  }
}

void ebs_branchRegistryInit() {
  for (int32_t position = 0; position < ebs_kBranchCount; ++position) {
    if (branches[position].id() != position) {
      throw ert_Error(
          "ebs_branchRegistryInit(): branch id number '%i' and branch registration position '%i' "
          "does not match",
          branches[position].id(), position);
    }
  }
}

void ebs_registerBranch(ebs_BranchType branchType, const ebs_LibId* libraries, uint32_t size) {
  ebs_branchRegistryInit();
  if (static_cast<uint32_t>(branchType) >= ebs_kBranchCount) {
    throw ert_Error(
        "void ebs_registerBranch( ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 "
        "sizeA ): branch type number '%i' is out of range [0, %i]",
        branchType, ebs_kBranchCount - 1);
  }
  branches[branchType].init(static_cast<int32_t>(size), libraries);
}

void ebs_registerLib(ebs_LibType type, ebs_ClassId* classes, int32_t size, ebs_CreateFPtr create) {
  registerInBranch(
      0, generalLibraries,
      "void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 "
      "sizeA, ebs_CreateFPtr createFPtrA ): lib index number '%i' is out of range [0, %i]",
      type, classes, size, create);
}

void vbs_registerLib(ebs_LibType type, ebs_ClassId* classes, int32_t size, ebs_CreateFPtr create) {
  registerInBranch(
      1, faceLibraries,
      "void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 "
      "sizeA, ebs_CreateFPtr createFPtrA ): lib index number '%u' is out of range [0, %u]",
      type, classes, size, create);
}

ebs_Object* ebs_createFromTable(const ebs_ClassId* classes, size_t size, uint32_t classId,
                                const char* idFormat) {
  // Only the row's own id creates it; the library bits of any other id choose nothing, so another
  // library's id with the same class number gets the disabled error below rather than an object
  // of this library's class, which its caller did not ask for.
  const uint32_t position = classId & ebs_kClassMask;
  if (position < size && classes[position].id() == classId) {
    // A registered row holds its creator, bound when its library registered or when the creator
    // was offered, whichever came later. Before the library has started, the offer is looked up by
    // name, but a class that needs its registered record while it is built then throws the
    // registry's "could not find libary" error: a caller starts a library before it creates the
    // library's objects.
    const ebs_ClassId::Creator creator = classes[position].creator()
                                             ? classes[position].creator()
                                             : ebs_CreatorOffer::find(classes[position].name());
    if (creator) return creator();
  }

  const std::string signature =
      ert_format("ebs_Object* %.3s_create( uint32 classIdA )", classes[0].name());
  if (position >= size) {
    throw ert_Error("%s: cannot create class of type number '%s' class is not registred", signature,
                    ert_format(idFormat, static_cast<int32_t>(classId)));
  }
  throw ert_Error("%s: creation of class '%s' is disabled or not implemented", signature,
                  classes[position].name());
}

void ebs_initToolkit() {
  // These are the libraries that no other one starts.
  [[maybe_unused]] static const bool started = [] {
    for (const auto initLib : {vcf_initLib, vcr_initLib, vcs_initLib, vfv_initLib, vfh_initLib,
                               vgc_initLib, vin_initLib, vmm_initLib, vqc_initLib}) {
      initLib();
    }
    return true;
  }();
}

const ebs_BranchId& ebs_branch(uint32_t index) { return branches[index]; }

const ebs_ClassId& ebs_classId(const char* className) {
  if (const ebs_BranchId* branch = findBranch(className)) {
    return branch->libId(className + 1).libId(className);
  }
  throw ert_Error(
      "const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class "
      "name %s",
      className);
}

const ebs_ClassId* ebs_findClassId(uint32_t id) { return findRow(id); }

const ebs_ClassId& ebs_classIdOf(uint32_t id) {
  if (const ebs_ClassId* record = findRow(id)) return *record;
  throw ert_Error("const ebs_ClassId& ebs_classIdOf( uint32 idA ): id '%u' is not registered", id);
}

bool ebs_classExists(const char* className, uint32_t* id) {
  const ebs_ClassId* record = findClass(className);
  if (record && id) *id = record->id();
  return record != nullptr;
}

bool ebs_validClassId(uint32_t id) {
  const ebs_ClassId* record = findRow(id);
  return record && record->isClass();
}

}  // namespace pictor
