// Versions of stored layouts, in hundredths: 101 is version 1.01. Binary data has an int32.
#pragma once

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/class_id.h"

namespace pictor {

// The text forms of a version.
enum class ebs_VersionForm {
  kShort,          // the record: "1.01\n"
  kLabelled,       // the record: "<class> version = 1.01\n"
  kBareValue,      // an ebs_Version: "1.01 "
  kLabelledValue,  // an ebs_Version: "<class> version = 1.01 \n"
};

// Writes the version record.
void ebs_version(esm_OutStream& out, const ebs_ClassId& classId, int32_t version, bool shortForm);

// Reads the version record and returns the stored version; throws when it is newer than `version`.
// The text is a decimal number, so "1.5" is 150.
int32_t ebs_version(esm_InStream& in, const ebs_ClassId& classId, int32_t version, bool shortForm);

class ebs_Version {
 public:
  ebs_Version(int32_t number = 0) : numberE(number) {}

  int32_t number() const { return numberE; }
  std::string toString() const;

  // The text is two integers around a dot, so "1.5" is 105.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  // Throws when `stored` is newer than this version of the class.
  void checkNewer(const ebs_Version& stored, const ebs_ClassId& classId) const;

  // Reads a version, checks it against this one and returns its number.
  int32_t readStored(esm_InStream& in, const ebs_ClassId& classId) const;

 private:
  int32_t numberE;
};

}  // namespace pictor
