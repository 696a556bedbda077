#include "pictor/face_toolkit/ebs/layout.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pictor/face_toolkit/ert/list.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// The key by which a braced body knows a label: "f area" for "f area =   ".
std::string_view keyOf(std::string_view label) { return trimmed(label.substr(0, label.find('='))); }

class HeaderOnly final : public ebs_Action {
  void write(const ebs_Object& object, esm_OutStream& out) const override {
    object.ebs_Object::write(out);
  }
  void read(ebs_Object& object, esm_InStream& in, int32_t) const override {
    object.ebs_Object::read(in);
  }
};

}  // namespace

ebs_Action::~ebs_Action() = default;
void ebs_Action::write(const ebs_Object&, esm_OutStream&) const {}
void ebs_Action::read(ebs_Object&, esm_InStream&, int32_t) const {}
bool ebs_Action::assign(ebs_Object&, const ebs_Object&) const { return false; }

ebs_Field& ebs_Field::since(int32_t version) {
  firstVersionE = version;
  return *this;
}

ebs_Field& ebs_Field::until(int32_t version) {
  lastVersionE = version;
  return *this;
}

ebs_Field& ebs_Field::optional() {
  optionalE = true;
  return *this;
}

ebs_Field& ebs_Field::required() {
  requiredE = true;
  return *this;
}

ebs_Field& ebs_Field::textOnly() {
  inBinaryE = false;
  return *this;
}

ebs_Field& ebs_Field::binaryOnly() {
  inTextE = false;
  return *this;
}

ebs_Field& ebs_Field::readLabel(const char* label) {
  readLabelE = label;
  return *this;
}

ebs_Field& ebs_Field::paddedLabel() {
  paddedE = true;
  return *this;
}

ebs_Field& ebs_Field::suffix(const char* text) {
  suffixE = text;
  return *this;
}

ebs_Field& ebs_Field::notCopied() {
  copiedE = false;
  return *this;
}

bool ebs_Field::standsIn(bool text, int32_t version) const {
  return (text ? inTextE : inBinaryE) && version >= firstVersionE && version <= lastVersionE;
}

struct ebs_Layout::Entries {
  const ebs_ClassId& classId;
  const ebs_Layout* baseLayout;
  const ebs_Action* basePart;

  int32_t version = 0;
  ebs_VersionForm versionForm = ebs_VersionForm::kShort;
  std::string versionLabel;

  ert_TmplList<ebs_Field> fields;
  bool braced = false;
  int32_t orderedCount = 0;  // the fields in front of the braces, or all

  std::vector<const ebs_Action*> hooks[kHookCount];
  const ebs_Action* takeovers[kTakeoverCount] = {};

  std::vector<const ebs_Action*> conversions;
  bool convertsFromItself = false;
  ebs_ConvertText convertText = ebs_ConvertText::kSpaced;
  bool acceptsDerivedAsEqual = false;
};

ebs_Layout::ebs_Layout(const ebs_ClassId& classId, const ebs_Layout* baseLayout,
                       const ebs_Action* basePart)
    : entriesE(*new Entries{classId, baseLayout, basePart}) {}

void ebs_Layout::addVersion(int32_t version, ebs_VersionForm form, const char* label) {
  entriesE.version = version;
  entriesE.versionForm = form;
  entriesE.versionLabel = label ? label : ert_format("%s version = ", entriesE.classId.name());
  addText("").isVersionE = true;
}

ebs_Field& ebs_Layout::addField(const char* label, const ebs_Action* action) {
  ebs_Field& field = entriesE.fields.append();
  field.actionE = action;
  field.labelE = label;
  return field.readLabel(label).suffix("\n");
}

ebs_Field& ebs_Layout::addDropped(const char* label, const ebs_Action* action) {
  ebs_Field& field = addField(label, action);
  field.writtenE = false;
  return field;
}

ebs_Field& ebs_Layout::addUnlabelled(const ebs_Action* action) {
  return addField("", action).suffix("");
}

ebs_Field& ebs_Layout::addText(const char* text) {
  static const ebs_Action* const nothing = new ebs_Action;
  return addField(text, nothing).suffix("");
}

void ebs_Layout::addCopied(const ebs_Action* action) {
  addUnlabelled(action).textOnly().binaryOnly();
}

void ebs_Layout::moveInBinary(ebs_Field& field) {
  entriesE.fields.append(field).binaryOnly().notCopied();
  field.textOnly();
}

void ebs_Layout::openBraces() {
  entriesE.braced = true;
  entriesE.orderedCount = entriesE.fields.size();
}

void ebs_Layout::skipBaseBody() {
  delete entriesE.basePart;
  entriesE.basePart = new HeaderOnly;
}

void ebs_Layout::addHook(Hook moment, const ebs_Action* action) {
  entriesE.hooks[moment].push_back(action);
}

void ebs_Layout::takeOver(Takeover operation, const ebs_Action* action) {
  entriesE.takeovers[operation] = action;
}

void ebs_Layout::addConversion(const ebs_ClassId& source, const ebs_Action* action) {
  entriesE.convertsFromItself |= source == entriesE.classId;
  entriesE.conversions.push_back(action);
}

void ebs_Layout::setConvertText(ebs_ConvertText spelling) { entriesE.convertText = spelling; }

void ebs_Layout::acceptDerivedAsEqual() { entriesE.acceptsDerivedAsEqual = true; }

void ebs_Layout::finish(const ebs_Action* typedAssignment) {
  if (!entriesE.braced) entriesE.orderedCount = entriesE.fields.size();
  if (entriesE.convertsFromItself) {
    delete typedAssignment;
  } else {
    entriesE.conversions.insert(entriesE.conversions.begin(), typedAssignment);
  }
}

void ebs_Layout::write(const ebs_Object& object, esm_OutStream& out) const {
  if (const ebs_Action* writer = entriesE.takeovers[kWriter]) {
    writer->write(object, out);
  } else {
    writeListed(object, out);
  }
}

void ebs_Layout::writeListed(const ebs_Object& object, esm_OutStream& out) const {
  entriesE.basePart->write(object, out);
  writeFields(object, out, 0, entriesE.orderedCount);
  if (!entriesE.braced) return;
  out.label("{\n").indent();
  writeFields(object, out, entriesE.orderedCount, entriesE.fields.size());
  out.outdent();
  out.label("}\n");
}

void ebs_Layout::writeFields(const ebs_Object& object, esm_OutStream& out, int32_t begin,
                             int32_t end) const {
  for (int32_t i = begin; i < end; ++i) {
    const ebs_Field& field = entriesE.fields[i];
    if (field.isVersionE) {
      writeVersion(out);
    } else if (field.writtenE && field.standsIn(out.isText(), entriesE.version)) {
      field.actionE->write(object, out.label(field.labelE));
      out.label(field.suffixE);
    }
  }
}

void ebs_Layout::writeVersion(esm_OutStream& out) const {
  const ebs_VersionForm form = entriesE.versionForm;
  if (form == ebs_VersionForm::kBareValue) {
    out << ebs_Version(entriesE.version);
  } else if (form == ebs_VersionForm::kLabelledValue) {
    out.field(entriesE.versionLabel, ebs_Version(entriesE.version));
  } else {
    ebs_version(out, entriesE.classId, entriesE.version, form == ebs_VersionForm::kShort);
  }
}

void ebs_Layout::read(ebs_Object& object, esm_InStream& in) const {
  const esm_NestingGuard nesting;
  if (const ebs_Action* reader = entriesE.takeovers[kReader]) {
    reader->read(object, in, entriesE.version);
  } else {
    readListed(object, in);
  }
}

void ebs_Layout::readListed(ebs_Object& object, esm_InStream& in) const {
  for (const ebs_Action* hook : entriesE.hooks[kBeforeRead]) hook->read(object, in, 0);
  entriesE.basePart->read(object, in, 0);
  const bool anyOrder = entriesE.braced && in.isText();
  const int32_t version =
      readInOrder(object, in, anyOrder ? entriesE.orderedCount : entriesE.fields.size());
  if (anyOrder) readBraced(object, in, version);
  for (const ebs_Action* hook : entriesE.hooks[kAfterRead]) hook->read(object, in, version);
}

// Reads the first `end` fields and returns the stored version.
int32_t ebs_Layout::readInOrder(ebs_Object& object, esm_InStream& in, int32_t end) const {
  int32_t version = entriesE.version;
  for (int32_t i = 0; i < end; ++i) {
    const ebs_Field& field = entriesE.fields[i];
    if (field.isVersionE) {
      version = readVersion(in);
    } else if (field.standsIn(in.isText(), version)) {
      if (field.optionalE && in.isText() && !in.lookAhead(trimmed(field.readLabelE))) continue;
      if (field.paddedE && in.isText()) {
        in.expect(field.readLabelE);
      } else {
        in.label(field.readLabelE);
      }
      field.actionE->read(object, in, version);
      in.label(field.suffixE);
    }
  }
  return version;
}

void ebs_Layout::readBraced(ebs_Object& object, esm_InStream& in, int32_t version) const {
  in.expect("{");
  std::vector<const ebs_Field*> read;
  while (!in.match("}")) {
    const ebs_Field* field = nextBracedField(in, version);
    if (!field) in.parseError("'}' expected");
    const std::string_view label = field->readLabelE;
    in.expect(keyOf(label));
    if (label.find('=') != std::string_view::npos) in.expect("=");
    field->actionE->read(object, in, version);
    in.label(field->suffixE);
    read.push_back(field);
  }
  for (int32_t i = entriesE.orderedCount; i < entriesE.fields.size(); ++i) {
    const ebs_Field& field = entriesE.fields[i];
    if (!field.requiredE || !field.standsIn(true, version)) continue;
    if (std::find(read.begin(), read.end(), &field) == read.end()) {
      in.parseError("'%s' expected", std::string(keyOf(field.readLabelE)));
    }
  }
}

// The field whose key follows. The longest wins, since one key may be the start of another.
const ebs_Field* ebs_Layout::nextBracedField(esm_InStream& in, int32_t version) const {
  const ebs_Field* found = nullptr;
  size_t longest = 0;
  for (int32_t i = entriesE.orderedCount; i < entriesE.fields.size(); ++i) {
    const ebs_Field& field = entriesE.fields[i];
    const std::string_view key = keyOf(field.readLabelE);
    if (key.size() > longest && field.standsIn(true, version) && in.lookAhead(key)) {
      found = &field;
      longest = key.size();
    }
  }
  return found;
}

int32_t ebs_Layout::readVersion(esm_InStream& in) const {
  const ebs_VersionForm form = entriesE.versionForm;
  if (form == ebs_VersionForm::kShort || form == ebs_VersionForm::kLabelled) {
    return ebs_version(in, entriesE.classId, entriesE.version, form == ebs_VersionForm::kShort);
  }
  if (form == ebs_VersionForm::kLabelledValue) in.label(entriesE.versionLabel);
  return ebs_Version(entriesE.version).readStored(in, entriesE.classId);
}

void ebs_Layout::assign(ebs_Object& object, const ebs_Object& source) const {
  if (const ebs_Action* assigner = entriesE.takeovers[kAssigner]) {
    assigner->assign(object, source);
    return;
  }
  for (const ebs_Action* conversion : entriesE.conversions) {
    if (conversion->assign(object, source)) return;
  }
  ebs_throwCannotConvert(source, entriesE.classId, entriesE.convertText);
}

void ebs_Layout::copyListed(ebs_Object& object, const ebs_Object& source) const {
  for (const ebs_Field& field : entriesE.fields) {
    if (field.copiedE) field.actionE->assign(object, source);
  }
  for (const ebs_Action* hook : entriesE.hooks[kAfterAssign]) hook->assign(object, source);
}

const ebs_ClassId* ebs_Layout::equalityFamily() const {
  if (entriesE.acceptsDerivedAsEqual) return &entriesE.classId;
  return entriesE.baseLayout ? entriesE.baseLayout->equalityFamily() : nullptr;
}

}  // namespace pictor
