// The engine behind a class's member list: it reads, writes and assigns objects of any class.
//
// Class files use it through schema.h. It knows nothing of the members' types, so a class file
// compiles only a few small adapters.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ebs/version.h"

namespace pictor {

// What an entry of a list does to an object. An operation that it lacks does nothing.
class ebs_Action {
 public:
  virtual ~ebs_Action();
  virtual void write(const ebs_Object& object, esm_OutStream& out) const;
  virtual void read(ebs_Object& object, esm_InStream& in, int32_t version) const;

  // Returns whether it could take anything from the source.
  virtual bool assign(ebs_Object& object, const ebs_Object& source) const;
};

// When and how an entry of a list stands in a stream. The setters chain.
class ebs_Field {
 public:
  // Stored from that version on, or up to and including it. In data of other versions the member
  // keeps its value.
  ebs_Field& since(int32_t version);
  ebs_Field& until(int32_t version);

  // An ordered text may lack it. (A braced one may lack any field.)
  ebs_Field& optional();

  // A braced text must have it all the same.
  ebs_Field& required();

  ebs_Field& textOnly();
  ebs_Field& binaryOnly();

  // The label that the reader looks for, when it is not the written one without its padding.
  ebs_Field& readLabel(const char* label);

  // The reader expects the label with its trailing blanks, not only up to its last character.
  ebs_Field& paddedLabel();

  // What text has behind the value in place of a line feed. The reader expects it too, unless it is
  // white space.
  ebs_Field& suffix(const char* text);

  // Assignment leaves the member alone.
  ebs_Field& notCopied();

 private:
  friend class ebs_Layout;

  bool standsIn(bool text, int32_t version) const;

  const ebs_Action* actionE = nullptr;
  const char* labelE = "";
  const char* readLabelE = "";
  const char* suffixE = "";
  int32_t firstVersionE = INT32_MIN;
  int32_t lastVersionE = INT32_MAX;
  bool inTextE = true;
  bool inBinaryE = true;
  bool writtenE = true;
  bool copiedE = true;
  bool optionalE = false;
  bool requiredE = false;
  bool paddedE = false;
  bool isVersionE = false;
};

// The list of one class, without its bases' lists. It is built at first use and lives for good, as
// do the actions given to it.
class ebs_Layout {
 public:
  // The moments at which a hook runs.
  enum Hook { kBeforeRead, kAfterRead, kAfterAssign, kHookCount };

  // The operations that a class can take over whole.
  enum Takeover { kWriter, kReader, kAssigner, kTakeoverCount };

  // `basePart` writes and reads what the base class stores, the header included.
  ebs_Layout(const ebs_ClassId& classId, const ebs_Layout* baseLayout, const ebs_Action* basePart);
  ebs_Layout(const ebs_Layout&) = delete;
  ebs_Layout& operator=(const ebs_Layout&) = delete;

  // Building; ebs_Schema says what each step means.

  void addVersion(int32_t version, ebs_VersionForm form, const char* label);
  ebs_Field& addField(const char* label, const ebs_Action* action);
  ebs_Field& addDropped(const char* label, const ebs_Action* action);
  ebs_Field& addUnlabelled(const ebs_Action* action);
  ebs_Field& addText(const char* text);
  void addCopied(const ebs_Action* action);
  void moveInBinary(ebs_Field& field);
  void openBraces();
  void skipBaseBody();
  void addHook(Hook moment, const ebs_Action* action);
  void takeOver(Takeover operation, const ebs_Action* action);
  void addConversion(const ebs_ClassId& source, const ebs_Action* action);
  void setConvertText(ebs_ConvertText spelling);
  void acceptDerivedAsEqual();

  // Ends the list. `typedAssignment` is tried first, unless the class has placed itself among its
  // conversions.
  void finish(const ebs_Action* typedAssignment);

  // Running.

  void write(const ebs_Object& object, esm_OutStream& out) const;
  void read(ebs_Object& object, esm_InStream& in) const;
  void assign(ebs_Object& object, const ebs_Object& source) const;

  // The stream form as listed, whether or not the class has taken it over.
  void writeListed(const ebs_Object& object, esm_OutStream& out) const;
  void readListed(ebs_Object& object, esm_InStream& in) const;

  // Copies this class's listed members between two of its objects and runs the hooks.
  void copyListed(ebs_Object& object, const ebs_Object& source) const;

  // The class whose kin count as equal, or null when only the same class does.
  const ebs_ClassId* equalityFamily() const;

 private:
  struct Entries;

  void writeFields(const ebs_Object& object, esm_OutStream& out, int32_t begin, int32_t end) const;
  int32_t readInOrder(ebs_Object& object, esm_InStream& in, int32_t end) const;
  void readBraced(ebs_Object& object, esm_InStream& in, int32_t version) const;
  const ebs_Field* nextBracedField(esm_InStream& in, int32_t version) const;
  void writeVersion(esm_OutStream& out) const;
  int32_t readVersion(esm_InStream& in) const;

  Entries& entriesE;
};

}  // namespace pictor
