// References to an object that is held inline or named by a file, which is read at first use.
#pragma once

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"

namespace pictor {

// The file-reference pointer. Its copies share the object. Only objects of the toolkit are ever
// referenced by file, so it is a plain class over ebs_Object rather than a template over the type.
//
// Copies also keep the directory that an explicitly local name ("./x") lies in: a copy without it
// would look for a file that is not yet loaded through the search path, and find another file or
// none.
class ebs_ObjectFRPtr {
 public:
  ebs_ObjectFRPtr() = default;
  explicit ebs_ObjectFRPtr(ebs_ObjectPtr target) : targetE(std::move(target)) {}

  // Empty when the object is held inline.
  const ebs_String& fileName() const { return fileNameE; }

  // Refers to a file without reading it. An explicitly local name lies in `baseDirectory`.
  void referToFile(const ert_String& name, const ert_String& baseDirectory = {});

  // Refers to a file and reads it at once.
  void setFileName(const ert_String& name);

  // Holds the very object, inline.
  void share(ebs_ObjectPtr target);

  // Whether there is neither an object nor a file name.
  bool empty() const { return !targetE && fileNameE.empty(); }

  // The object as far as it has been loaded.
  const ebs_ObjectPtr& loaded() const { return targetE; }

  // Whether the object is loaded or its file can be read.
  bool accessible() const;

  // The object, loaded if need be; none for an empty reference or an empty file.
  const ebs_ObjectPtr& ptr() const;
  ebs_Object* get() const { return ptr().get(); }

  // The object as a T; null when there is none or it is of another class.
  template <class T>
  T* as() const {
    return ebs_cast<T>(get());
  }

  // The object; throws when there is none or it is of another class.
  template <class T = ebs_Object>
  T& object() const {
    return ebs_checkedCast<T>(requireObject());
  }

  // Reads the file anew. Image files and "lst" files load as the class of their extension.
  void loadFile() const;

  // Forgets an object that can be read from its file again; returns whether there is such a file.
  bool unload();

  // Loads the object, forgets the file name and passes the call on to the object.
  void resolveFileRefs();

  // Reads an object that follows inline.
  void load(esm_InStream& in);

  // The file name on a line of its own.
  void writeFileName(esm_OutStream& out) const;
  void readFileName(esm_InStream& in);

  // The form that old data has in fields: an object, perhaps behind "data:", or "file =" and a
  // name; in binary a flag for an inline object. It is only ever read.
  void read(esm_InStream& in);

 protected:
  // Replaces the loaded object by a clone.
  void cloneTarget();

 private:
  ebs_Object& requireObject() const;

  ebs_String fileNameE;
  ebs_String baseDirectoryE;
  mutable ebs_ObjectPtr targetE;
};

// The file reference that classes store. Its copies clone a loaded object.
class ebs_ObjectFRef : public ebs_ObjectFRPtr {
 public:
  ebs_ObjectFRef() = default;

  // Takes over the name and the very object of an old pointer.
  explicit ebs_ObjectFRef(const ebs_ObjectFRPtr& pointer) : ebs_ObjectFRPtr(pointer) {}

  ebs_ObjectFRef(const ebs_ObjectFRef& other) : ebs_ObjectFRPtr(other) { cloneTarget(); }
  ebs_ObjectFRef& operator=(const ebs_ObjectFRef& other) { return *this = ebs_ObjectFRef(other); }
  ebs_ObjectFRef(ebs_ObjectFRef&&) noexcept = default;
  ebs_ObjectFRef& operator=(ebs_ObjectFRef&&) noexcept = default;

  // Hold a clone inline, or nothing.
  ebs_ObjectFRef& operator=(const ebs_ObjectPtr& pointer);
  ebs_ObjectFRef& operator=(const ebs_ObjectRef& reference) { return *this = reference.ptr(); }
  ebs_ObjectFRef& operator=(const ebs_Object& object);

  static const ebs_ClassId& classId();

  // Both load what they compare.
  bool operator==(const ebs_ObjectFRef& other) const { return ebs_sameOrEqual(get(), other.get()); }
  bool operator==(const ebs_Object& other) const { return get() && *get() == other; }

  // Text has "ebs_ObjectFRef to " and "NULL ", the quoted file name or the object; binary a header,
  // a presence flag, a flag for a file name, and the name or the object.
  void write(esm_OutStream& out) const;

  // Also accepts a bare object, an ebs_ObjectRef and, in text, a bare quoted file name.
  void read(esm_InStream& in);

 private:
  void readWrapped(esm_InStream& in);
  void readName(esm_InStream& in);
};

// Creates and reads the object whose header follows. A file reference gives its object, if any.
ebs_ObjectPtr ebs_readInlineObject(esm_InStream& in);

// Consumes up to 64 bytes, for an error message about them.
ebs_String ebs_readExcerpt(esm_InStream& in);

}  // namespace pictor
