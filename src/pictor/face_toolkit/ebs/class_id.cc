#include "pictor/face_toolkit/ebs/class_id.h"

#include <atomic>

#include "base/bytes.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr const char* kReadSignature = "esm_InStream& ebs_ClassId::read( esm_InStream& inA )";
constexpr const char* kWordEnds = " \t\r\n";
constexpr int32_t kWordCapacity = 1024;

// A zero, the io type and the id.
constexpr int kHeaderSize = 6;

// A generation from 1 to 3, then the branch, an unused word, the library and the class as int16.
constexpr int kOldHeaderSize = 9;
constexpr uint8_t kLastOldGeneration = 3;

int headerSize(uint8_t firstByte) { return firstByte == 0 ? kHeaderSize : kOldHeaderSize; }

// An id beyond every branch, which names no row.
constexpr uint32_t kNoRow = UINT32_MAX;

// The id that a binary header holds; kNoRow when the indices of an old one do not fit an id.
uint32_t idOfHeader(const uint8_t* header) {
  if (header[0] == 0) return base::LoadLittleEndian<uint32_t>(header + 2);
  const uint32_t branch = base::LoadLittleEndian<uint16_t>(header + 1);
  const uint32_t library = base::LoadLittleEndian<uint16_t>(header + 5);
  const uint32_t position = base::LoadLittleEndian<uint16_t>(header + 7);
  if (branch >= ebs_kBranchCount || library > ebs_kLibraryMask || position > ebs_kClassMask) {
    return kNoRow;
  }
  return branch << ebs_kBranchShift | library << ebs_kLibraryShift | position;
}

}  // namespace

ebs_ClassId::ebs_ClassId(uint32_t id) : ebs_ClassId(ebs_classIdOf(id)) {}

ebs_ClassId::ebs_ClassId(const char* name) : ebs_ClassId(ebs_classId(name)) {}

ebs_ClassId ebs_ClassId::unlisted(const char* name, const ebs_ClassId& base, Creator creator) {
  static std::atomic<uint32_t> lastId = ebs_kBranchCount << ebs_kBranchShift;
  ebs_ClassId record(++lastId, name, base.name());
  record.baseE = &base;
  record.creatorE = creator;
  return record;
}

bool ebs_ClassId::isDerivedFrom(uint32_t id) const {
  for (const ebs_ClassId* record = this; record; record = record->baseE) {
    if (record->idE == id) return true;
  }
  return false;
}

ebs_Object* ebs_ClassId::create() const {
  if (libraryE) return libraryE->create(idE);
  if (creatorE) return creatorE();
  throw ert_Error("ebs_Object* ebs_ClassId::create() const: class '%s' belongs to no library",
                  nameE);
}

void ebs_ClassId::write(esm_OutStream& out) const {
  if (out.isText()) {
    out << nameE << " ";
  } else {
    out << uint8_t{0} << static_cast<uint8_t>(out.ioType()) << idE;
  }
}

void ebs_ClassId::read(esm_InStream& in) {
  if (in.isText()) {
    char word[kWordCapacity];
    in.skipWhiteSpace();
    in.readUntil(word, kWordCapacity, kWordEnds);
    *this = ebs_classId(word);
    return;
  }
  const auto generation = in.value<uint8_t>();
  if (generation > kLastOldGeneration) in.parseError("%s: binary detection failed", kReadSignature);
  // Field by field, so that a header cut short names the value that is missing.
  uint8_t header[kOldHeaderSize] = {generation};
  if (generation == 0) {
    header[1] = in.value<uint8_t>();
    base::StoreLittleEndian(in.value<uint32_t>(), header + 2);
  } else {
    for (int field = 0; field < 4; ++field) {
      base::StoreLittleEndian(in.value<int16_t>(), header + 1 + 2 * field);
    }
  }
  const uint32_t id = idOfHeader(header);
  // Any row of the tables may be named, a library's "NoClass" row too, as the text form names it:
  // the object's reader then reports a class that is no object. Only the current form's id 0 and
  // ids outside the tables name nothing.
  if ((generation == 0 && id == 0) || !ebs_findClassId(id)) {
    in.parseError("%s: binary detection failed (invalid id value)", kReadSignature);
  }
  *this = ebs_classIdOf(id);
}

const ebs_ClassId& ebs_ClassId::peek(esm_InStream& in) {
  uint32_t id = 0;
  if (in.isText()) {
    char word[kWordCapacity];
    in.skipWhiteSpace();
    in.peekUntil(word, kWordCapacity, kWordEnds);
    ebs_classExists(word, &id);
  } else {
    uint8_t header[kOldHeaderSize] = {};
    const int64_t available = in.peek(header, 1, kOldHeaderSize);
    if (available >= headerSize(header[0])) id = idOfHeader(header);
  }
  return ebs_validClassId(id) ? ebs_classIdOf(id) : ebs_NoClass;
}

}  // namespace pictor
