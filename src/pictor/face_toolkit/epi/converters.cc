#include "pictor/face_toolkit/epi/converters.h"

#include <string>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

// The words of one text line.
ert_TmplArr<std::string> wordsOf(const ebs_String& line) {
  ert_TmplArr<std::string> words;
  std::string word;
  for (const char* c = line.c_str();; ++c) {
    if (*c == 0 || *c == ' ' || *c == '\t' || *c == '\r') {
      if (!word.empty()) words.append(word);
      word.clear();
      if (*c == 0) break;
    } else {
      word += *c;
    }
  }
  return words;
}

}  // namespace

// ---- epi_StatusCnv

EBS_DEFINE_CLASS(epi_StatusCnv);

void epi_StatusCnv::describe(ebs_Schema<Self>& s) {
  s.version(200, ebs_VersionForm::kLabelledValue);
  epi_commentLine(s, "#new status = ( (old status) & (status and) ) ^ (status xor)\n");
  s.field("status AND = ", &Self::statusAndE);
  s.field("status XOR = ", &Self::statusXorE);
  epi_closingLine(s);
}

void epi_StatusCnv::inProcess() const {
  ebs_BitField& status = inputDCR().statusE;
  status = ebs_BitField((status.word() & statusAndE.word()) ^ statusXorE.word());
}

// ---- epi_CopyCnv

EBS_DEFINE_CLASS(epi_CopyCnv);

void epi_CopyCnv::describe(ebs_Schema<Self>& s) {
  s.version(200, ebs_VersionForm::kLabelledValue);
  s.custom(&Self::writeActions, &Self::readActions);
  s.copied(&Self::actionsE);
  epi_closingLine(s);
}

void epi_CopyCnv::add(Kind kind, epi_DCRID source, epi_DCRID target) {
  actionsE.append(ebs_IntArr{kind, static_cast<int32_t>(source), static_cast<int32_t>(target)});
}

ebs_String epi_CopyCnv::convert(const ebs_IntArr& action) const {
  if (action.size() < 3) {
    throw ert_Error(
        "ebs_String epi_CopyCnv::convert( const ebs_IntArr& actionA ) const:actionA has size "
        "'%i' < 3 ",
        action.size());
  }
  const auto source = static_cast<epi_DCRID>(action[1]);
  const auto target = static_cast<epi_DCRID>(action[2]);
  std::string line;
  if (target == epi_UNUSED) {
    line = std::string("remove    ") + epi_name(source);
  } else {
    line = std::string(action[0] == kCopy ? "copy      " : "reference ") + epi_name(source) +
           "\tto " + epi_name(target);
  }
  return ebs_String(line.c_str());
}

void epi_CopyCnv::writeActions(esm_OutStream& out) const {
  if (out.isText()) {
    for (const ebs_IntArr& action : actionsE) {
      out.label(convert(action).c_str());
      out.label("\n");
    }
    out.label("end_of_list\n");
    return;
  }
  out << actionsE.size();
  for (const ebs_IntArr& action : actionsE) out << action;
}

void epi_CopyCnv::readActions(esm_InStream& in) {
  clear();
  if (!in.isText()) {
    const int32_t count = in.readCount();
    for (int32_t i = 0; i < count; ++i) actionsE.append(in.value<ebs_IntArr>());
    return;
  }
  for (;;) {
    in.skipWhiteSpace();
    if (in.lookAhead("end_of_list")) break;
    // Data cut short names the end it lacks, rather than failing on a line that is not there.
    if (in.eof()) in.parseError("the action list ends without 'end_of_list'");
    ebs_String line;
    line.readLine(in);
    const ert_TmplArr<std::string> words = wordsOf(line);
    if (words.empty()) continue;
    const std::string& command = words[0];
    // "to" between the two ids may be left out.
    const bool withTo = words.size() > 3 && words[2] == "to";
    // A line that stops before its ids is refused by name instead of being read past its end.
    const auto id = [&](int32_t index) -> int32_t {
      if (index >= words.size()) in.parseError("missing item id after '%s'", command.c_str());
      return static_cast<int32_t>(epi_dcrId(words[index].c_str()));
    };
    if (command == "remove") {
      actionsE.append(ebs_IntArr{kCopy, id(1), static_cast<int32_t>(epi_UNUSED)});
    } else if (command == "copy" || command == "reference") {
      const int32_t kind = command == "copy" ? kCopy : kReference;
      actionsE.append(ebs_IntArr{kind, id(1), id(withTo ? 3 : 2)});
    } else {
      throw ert_Error("unhandled command '%s'", command.c_str());
    }
  }
  in.expect("end_of_list");
}

void epi_CopyCnv::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  for (const ebs_IntArr& action : actionsE) {
    // An action from a binary stream may be short; it names no items, so it does nothing.
    if (action.size() < 3) continue;
    const auto source = static_cast<uint32_t>(action[1]);
    const auto target = static_cast<uint32_t>(action[2]);
    if (target == epi_UNUSED) {
      carrier.remove(source);
      continue;
    }
    const ebs_Object& object = carrier.item(source);
    ebs_Object& copy = carrier.set(target, object.classId());
    if (action[0] == kCopy) {
      // A copy onto its own id is the object itself; assigning it to itself is left out.
      if (&copy != &object) copy.assignFrom(object);
    } else {
      carrier.set(target).share(carrier.set(source).ptr());
    }
  }
}

}  // namespace pictor
