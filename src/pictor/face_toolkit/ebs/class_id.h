// The identity of a toolkit class, and the header by which a stream names it.
#pragma once

#include <cstdint>

namespace pictor {

class ebs_LibId;
class ebs_Object;
class esm_InStream;
class esm_OutStream;

// An id is branch << 22 | library << 12 | position in the library's class table.
inline constexpr int ebs_kBranchShift = 22;
inline constexpr int ebs_kLibraryShift = 12;
inline constexpr uint32_t ebs_kLibraryMask = 0x3ff;
inline constexpr uint32_t ebs_kClassMask = 0xfff;

// A row of a class table. Records are copied by value and compared by id.
class ebs_ClassId {
 public:
  using Creator = ebs_Object* (*)();

  constexpr ebs_ClassId() = default;

  // A row as a table states it. A base name of "" or "<prefix>_NoClass" means none.
  constexpr ebs_ClassId(uint32_t id, const char* name, const char* baseName)
      : idE(id), nameE(name), baseNameE(baseName) {}

  // Copies of the registered record; they throw for an unknown id or name.
  explicit ebs_ClassId(uint32_t id);
  explicit ebs_ClassId(const char* name);

  // A record outside the tables: it can be cloned, but no stream can name it.
  static ebs_ClassId unlisted(const char* name, const ebs_ClassId& base, Creator creator);

  uint32_t id() const { return idE; }
  const char* name() const { return nameE; }
  const char* baseName() const { return baseNameE; }
  const ebs_ClassId* base() const { return baseE; }
  const ebs_LibId* library() const { return libraryE; }

  // False for ebs_NoClass and the "NoClass" row of any library.
  bool isClass() const { return (idE & ebs_kClassMask) != 0; }

  // Whether this class is the other one or has it among its registered bases.
  bool isDerivedFrom(uint32_t id) const;
  bool isDerivedFrom(const ebs_ClassId& other) const { return isDerivedFrom(other.idE); }

  // A new default object with count 1, or the library's "disabled or not implemented" error.
  // ebs_ObjectPtr::create is the owning form.
  ebs_Object* create() const;

  // Null for a class that cannot be created.
  Creator creator() const { return creatorE; }

  // The class header: the name and a blank in text; a zero, the io type and the id in binary.
  // Reading also accepts the old binary header, and throws when no registered class is named.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  // The class of the header that follows, or ebs_NoClass. Only white space is consumed.
  static const ebs_ClassId& peek(esm_InStream& in);

  // Registration: joins the library, resolves the base and binds the class's creator.
  void init(const ebs_LibId* library);

  bool operator==(const ebs_ClassId& other) const { return idE == other.idE; }
  bool operator!=(const ebs_ClassId& other) const { return idE != other.idE; }

 private:
  friend class ebs_CreatorOffer;

  uint32_t idE = 0;
  const char* nameE = "";
  const char* baseNameE = "";
  const ebs_ClassId* baseE = nullptr;
  const ebs_LibId* libraryE = nullptr;
  Creator creatorE = nullptr;
};

inline constexpr ebs_ClassId ebs_NoClass(0, "ebs_NoClass", "");

// Lookups. They see the libraries started so far (libraries.h): before the toolkit's start-up
// every name is unknown. Start it on one thread before other threads look classes up.

// The record of a name or an id; they throw when there is none.
const ebs_ClassId& ebs_classId(const char* className);
const ebs_ClassId& ebs_classIdOf(uint32_t id);

// The row of an id, a library's "NoClass" row included; null when the tables have none.
const ebs_ClassId* ebs_findClassId(uint32_t id);

// Whether a name or an id stands for a registered class other than a "NoClass" row.
bool ebs_classExists(const char* className, uint32_t* id = nullptr);
bool ebs_validClassId(uint32_t id);

// Offers a class's creator, at load time, to the start-up of the class's library.
class ebs_CreatorOffer {
 public:
  ebs_CreatorOffer(const char* className, ebs_ClassId::Creator creator);

  // The creator offered for a class name, or null.
  static ebs_ClassId::Creator find(const char* className);

 private:
  const char* classNameE;
  ebs_ClassId::Creator creatorE;
  const ebs_CreatorOffer* nextE;
};

}  // namespace pictor
