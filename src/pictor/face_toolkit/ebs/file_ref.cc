#include "pictor/face_toolkit/ebs/file_ref.h"

#include <unistd.h>

#include "pictor/face_toolkit/ebs/paths.h"
#include "pictor/face_toolkit/esm/file_stream.h"

namespace pictor {
namespace {

[[noreturn]] void throwUnknownFormat(esm_InStream& in) {
  constexpr const char* kLoad = "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const";
  if (!in.isText()) {
    if (!in.fileName()) throw ert_Error("%s: could not detect stream format", kLoad);
    throw ert_Error("%s: could not detect format of binary file '%s'", kLoad, in.fileName());
  }
  char line[256];
  in.readUntil(line, sizeof line, "\n");
  const std::string source = in.fileName() ? ert_format("file '%s'", in.fileName()) : "stream";
  throw ert_Error("%s: Could not detect format of ascii %s\nCurrent line read:\n%s", kLoad, source,
                  line);
}

ebs_ObjectPtr readObjectFile(const ert_String& path) {
  ebs_ObjectPtr object;
  const ebs_ClassId& implied = ebs_classId(ebs_extensionClassName(path.lowerCaseExtension()));
  if (implied.isClass()) {
    object.create(implied)->readFile(path);
  } else if (esm_InFStream in(path); !in.eof()) {
    object = ebs_readInlineObject(in);
  }
  return object;
}

}  // namespace

ebs_ObjectPtr ebs_readInlineObject(esm_InStream& in) {
  const esm_NestingGuard nesting;
  const ebs_ClassId& stored = ebs_ClassId::peek(in);
  if (!stored.isClass()) throwUnknownFormat(in);
  if (stored == ebs_ObjectFRef::classId()) return in.value<ebs_ObjectFRef>().ptr();
  ebs_ObjectPtr object = ebs_ObjectPtr::adopt(stored.create());
  object->read(in);
  return object;
}

ebs_String ebs_readExcerpt(esm_InStream& in) {
  constexpr int kExcerptSize = 64;
  char excerpt[kExcerptSize + 1] = {};
  in._read(excerpt, kExcerptSize);
  return excerpt;
}

void ebs_ObjectFRPtr::referToFile(const ert_String& name, const ert_String& baseDirectory) {
  fileNameE = name;
  fileNameE.useForwardSlashes();
  baseDirectoryE = baseDirectory;
  targetE.release();
}

void ebs_ObjectFRPtr::setFileName(const ert_String& name) {
  referToFile(name);
  ptr();
}

void ebs_ObjectFRPtr::share(ebs_ObjectPtr target) {
  referToFile({});
  targetE = std::move(target);
}

const ebs_ObjectPtr& ebs_ObjectFRPtr::ptr() const {
  if (!targetE && !fileNameE.empty()) loadFile();
  return targetE;
}

ebs_Object& ebs_ObjectFRPtr::requireObject() const {
  if (ebs_Object* object = get()) return *object;
  throw ert_Error(
      "ebs_Object& ebs_ObjectFRPtr::object() const: no object is referenced (file '%s')",
      fileNameE);
}

bool ebs_ObjectFRPtr::accessible() const {
  if (targetE) return true;
  return !fileNameE.empty() && esm_access(ebs_locateFile(fileNameE, baseDirectoryE).c_str(), R_OK);
}

void ebs_ObjectFRPtr::loadFile() const {
  targetE = readObjectFile(ebs_locateFile(fileNameE, baseDirectoryE));
}

bool ebs_ObjectFRPtr::unload() {
  if (fileNameE.empty()) return false;
  targetE.release();
  return true;
}

void ebs_ObjectFRPtr::resolveFileRefs() {
  const esm_NestingGuard nesting;
  share(ptr());
  if (targetE) targetE->resolveFileRefs();
}

void ebs_ObjectFRPtr::load(esm_InStream& in) { share(ebs_readInlineObject(in)); }

void ebs_ObjectFRPtr::writeFileName(esm_OutStream& out) const { out << fileNameE.c_str() << "\n"; }

void ebs_ObjectFRPtr::readFileName(esm_InStream& in) {
  if (in.isText()) {
    in.skipWhiteSpace();
  } else {
    // Binary data that ends where its flag promised a name is cut short: reading an empty name
    // would pass it off as a reference to nothing.
    in.checkCount(1);
  }
  ebs_String name;
  name.readLine(in);
  referToFile(name);
}

void ebs_ObjectFRPtr::read(esm_InStream& in) {
  const bool isInline = in.isText() ? in.match("data:") || !in.match("file =") : in.value<bool>();
  if (isInline) {
    load(in);
  } else {
    readFileName(in);
  }
}

void ebs_ObjectFRPtr::cloneTarget() {
  if (targetE) targetE = targetE->clone();
}

const ebs_ClassId& ebs_ObjectFRef::classId() {
  static const ebs_ClassId& record = ebs_classId("ebs_ObjectFRef");
  return record;
}

ebs_ObjectFRef& ebs_ObjectFRef::operator=(const ebs_ObjectPtr& pointer) {
  share(pointer ? pointer->clone() : ebs_ObjectPtr());
  return *this;
}

ebs_ObjectFRef& ebs_ObjectFRef::operator=(const ebs_Object& object) {
  share(object.clone());
  return *this;
}

void ebs_ObjectFRef::write(esm_OutStream& out) const {
  const bool named = !fileName().empty();
  if (out.isText()) {
    out << "ebs_ObjectFRef to " << (empty() ? "NULL " : "");
  } else {
    out << classId() << !empty();
    if (!empty()) out << named;
  }
  if (named) {
    out << fileName();
  } else if (loaded()) {
    out << *loaded();
  }
}

void ebs_ObjectFRef::read(esm_InStream& in) {
  if (in.isText() && in.lookAhead("\"")) {
    readName(in);
    return;
  }
  const ebs_ClassId& stored = ebs_ClassId::peek(in);
  if (!stored.isClass()) {
    throw ert_Error(
        "ebs_ObjectFRef& ebs_ObjectFRef::read( esm_InStream& inA ): unknown file "
        "format\n...reading:\n%s",
        ebs_readExcerpt(in));
  }
  if (stored == classId()) {
    readWrapped(in);
  } else if (stored == ebs_ObjectRef::classId()) {
    share(in.value<ebs_ObjectRef>().ptr());
  } else {
    load(in);
  }
}

// The form that `write` produces.
void ebs_ObjectFRef::readWrapped(esm_InStream& in) {
  share(nullptr);
  in.value<ebs_ClassId>();
  const bool present = in.isText() ? !in.label("to").match("NULL") : in.value<bool>();
  if (!present) return;
  const bool named = in.isText() ? in.lookAhead("\"") : in.value<bool>();
  if (named) {
    readName(in);
  } else {
    load(in);
  }
}

void ebs_ObjectFRef::readName(esm_InStream& in) {
  const auto name = in.value<ebs_String>();
  ert_String directory;
  if (in.dirName() && ebs_explicitLocalPath(name)) {
    // The file is read later, when the current directory may be another.
    directory = in.dirName();
    directory.normalizePath();
  }
  referToFile(name, directory);
}

}  // namespace pictor
