#include "pictor/face_toolkit/ebs/version.h"

#include <cmath>
#include <cstdlib>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kMinorsPerMajor = 100;

double leadingInteger(const ert_String& text) {
  return static_cast<double>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

void ebs_version(esm_OutStream& out, const ebs_ClassId& classId, int32_t version, bool shortForm) {
  if (!out.isText()) {
    out << version;
    return;
  }
  if (!shortForm) out << classId.name() << " version = ";
  out.label(ebs_Version(version).toString()) << "\n";
}

int32_t ebs_version(esm_InStream& in, const ebs_ClassId& classId, int32_t version, bool shortForm) {
  if (!shortForm) in.label(classId.name()).label("version =");
  // A text version beyond the int32 range saturates, where the conversion would be undefined, and
  // is then refused as newer (or taken as older) like any other.
  const int32_t stored =
      in.isText()
          ? base::SaturatingCast<int32_t>(std::floor(in.value<double>() * kMinorsPerMajor + 0.5))
          : in.value<int32_t>();
  if (stored <= version) return stored;

  const std::string source = in.fileName() ? ert_format("file '%s'", in.fileName()) : "stream data";
  throw ert_Error(
      "int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading "
      "%s into class '%s'\nversion number '%i' of %s is newer than version number '%i' of class",
      source, classId.name(), stored, in.fileName() ? "file" : "stream data", version);
}

std::string ebs_Version::toString() const {
  return ert_format("%i.%02i", numberE / kMinorsPerMajor, numberE % kMinorsPerMajor);
}

void ebs_Version::write(esm_OutStream& out) const {
  if (out.isText()) {
    out.label(toString()) << " ";
  } else {
    out << numberE;
  }
}

void ebs_Version::read(esm_InStream& in) {
  if (!in.isText()) {
    in >> numberE;
    return;
  }
  ebs_String word;
  word.readWord(in);
  const int32_t dot = word.find(".");
  if (dot < 0) {
    throw ert_Error(
        "ebs_Version& ebs_Version::read( esm_InStream& inA ): could not parse version number '%s'",
        word);
  }
  numberE = base::SaturatingCast<int32_t>(leadingInteger(word) * kMinorsPerMajor +
                                          leadingInteger(word.subString(dot + 1)));
}

void ebs_Version::checkNewer(const ebs_Version& stored, const ebs_ClassId& classId) const {
  if (stored.numberE <= numberE) return;
  throw ert_Error(
      "void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in "
      "class '%s' of version '%s':\nDetected data block with higher version number '%s'.\nProbably "
      "an update of the QOR library is required.",
      classId.name(), toString(), stored.toString());
}

int32_t ebs_Version::readStored(esm_InStream& in, const ebs_ClassId& classId) const {
  const auto stored = in.value<ebs_Version>();
  checkNewer(stored, classId);
  return stored.numberE;
}

}  // namespace pictor
