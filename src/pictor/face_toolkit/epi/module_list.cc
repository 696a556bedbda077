#include "pictor/face_toolkit/epi/module_list.h"

#include <cfloat>
#include <string>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"

namespace pictor {

EBS_DEFINE_CLASS(epi_ModuleList);

namespace {

constexpr int32_t kListVersion = 201;

// The lowest finite float: every confidence can beat it.
constexpr float kNoConfidence = -FLT_MAX;

constexpr int32_t kBannerWidth = 80;

// Five comment lines that name a member: its position and class.
void writeBanner(esm_OutStream& out, int32_t position, const char* className) {
  const std::string rule(kBannerWidth, '#');
  const std::string blank = "#" + std::string(kBannerWidth - 2, ' ') + "#";
  std::string title = ert_format("#         ( %i )   Module %s", position, className);
  if (title.size() < kBannerWidth - 1) title.resize(kBannerWidth - 1, ' ');
  title += "#";
  for (const std::string* line :
       {&rule, &blank, static_cast<const std::string*>(&title), &blank, &rule}) {
    out.label(*line).label("\n");
  }
}

}  // namespace

void epi_ModuleList::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeAll);
  s.reader(&Self::readAny);
  s.copied(&Self::modeE);
  s.copied(&Self::sharedItemsE);
  s.afterAssign([](Self& self, const Self& source) { self.copyMembers(source); });
  s.assigner([](Self& self, const ebs_Object& source) {
    if (const auto* list = ebs_cast<Self>(&source)) {
      self = *list;
    } else if (const auto* objects = ebs_cast<ebs_ObjectList>(&source)) {
      self.rebuildFrom(*objects);
    } else if (const auto* files = ebs_cast<ebs_ObjectFList>(&source)) {
      ebs_ObjectFList loaded = *files;
      loaded.resolveFileRefs();
      self.rebuildFrom(loaded);
    } else {
      ebs_throwCannotConvert(source, staticClassId(), ebs_ConvertText::kTight);
    }
  });
}

const epi_Module& epi_ModuleList::module(int32_t index) const {
  if (index < 0 || index >= moduleCount()) {
    throw ert_RangeError(
        "const epi_Module& epi_ModuleList::module( int32 indexA ) const: indexA = %i is out of "
        "range [ 0, %i ] ",
        index, moduleCount() - 1);
  }
  return *membersE[index];
}

epi_Module& epi_ModuleList::module(int32_t index) {
  if (index < 0 || index >= moduleCount()) {
    throw ert_RangeError(
        "epi_Module& epi_ModuleList::module( int32 indexA ): indexA = %i is out of range [ 0, %i "
        "] ",
        index, moduleCount() - 1);
  }
  return *membersE[index];
}

epi_Module& epi_ModuleList::insert(int32_t index, const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(epi_Module::staticClassId())) {
    throw ert_Error(
        "epi_Module& epi_ModuleList::insert( int32 indexA, const ebs_ClassId& classIdA ): cannot "
        "put class '%s' in module list since it is not derived from epi_Module",
        classId.name());
  }
  // The chain has no place beyond its ends; a caller's wrong index is reported rather than
  // written outside the list.
  if (index < 0 || index > moduleCount()) {
    throw ert_RangeError(
        "epi_Module& epi_ModuleList::insert( int32 indexA, const ebs_ClassId& classIdA ): indexA "
        "= %i is out of range [ 0, %i ] ",
        index, moduleCount());
  }
  epi_ModulePtr member;
  member.create(classId);
  epi_Module& inserted = *membersE.insert(index, member);
  inserted.parent(this);
  adoptMembers();
  return inserted;
}

epi_Module& epi_ModuleList::insert(int32_t index, const epi_Module& module) {
  epi_Module& inserted = insert(index, module.classId());
  // A copy that fails is taken out again, so that the chain never holds a default member that
  // nobody asked for.
  try {
    inserted.assignFrom(module);
  } catch (...) {
    membersE.remove(index);
    adoptMembers();
    throw;
  }
  return inserted;
}

void epi_ModuleList::clear() { membersE.clear(); }

void epi_ModuleList::resolveFileRefs() {
  for (epi_ModulePtr& member : membersE) member->resolveFileRefs();
  sharedItemsE.resolveFileRefs();
}

void epi_ModuleList::releaseBuffers() {
  for (epi_ModulePtr& member : membersE) member->releaseBuffers();
}

void epi_ModuleList::copyMembers(const epi_ModuleList& source) {
  if (this == &source) return;
  membersE.clear();
  for (const epi_ModulePtr& member : source.membersE) {
    epi_ModulePtr copy;
    copy.create(member->classId());
    copy->assignFrom(*member);
    membersE.append(copy);
  }
  dataFlowTypeE = source.dataFlowTypeE;
  adoptMembers();
}

void epi_ModuleList::rebuildFrom(const ebs_ObjectCollection& objects) {
  membersE.clear();
  processApprovedOnlyE = false;
  modeE = epi_SEQUENTIAL_PROCESSING;
  for (int32_t i = 0; i < objects.size(); ++i) {
    if (const auto* module = objects.objectPtr(i).as<epi_Module>()) append(*module);
  }
  adoptMembers();
}

// Sets every member's parent and derives the data flow type.
void epi_ModuleList::adoptMembers() {
  for (epi_ModulePtr& member : membersE) member->parent(this);
  dataFlowTypeE = epi_DATA_PROCESS;
  if (membersE.empty()) return;
  if (membersE[0]->dataFlowType() == epi_DATA_SOURCE) {
    dataFlowTypeE = epi_DATA_SOURCE;
  } else if (membersE.back()->dataFlowType() == epi_DATA_SINK) {
    dataFlowTypeE = epi_DATA_SINK;
  }
}

void epi_ModuleList::inProcess() const {
  if (membersE.empty()) return;
  epi_CommonDCR& carrier = commonDCR();
  switch (dataFlowTypeE) {
    case epi_DATA_SINK:
      processSink(carrier);
      return;
    case epi_DATA_SOURCE:
      throw ert_Error(
          "void epi_ModuleList::inProcess() const: Data flow type is %s. Module cannot receive "
          "data.",
          epi_name(dataFlowTypeE));
    default:
      break;
  }
  switch (modeE) {
    case epi_SEQUENTIAL_PROCESSING:
      // Each member works on the first result of the one before.
      for (const epi_ModulePtr& member : membersE) carrier >> *member >> carrier;
      return;
    case epi_SELECT_HIGHEST_CONFIDENCE:
      selectHighestConfidence(carrier, false);
      return;
    case epi_SELECT_FIRST_APPROVAL:
      selectHighestConfidence(carrier, true);
      return;
    case epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT:
      selectHighestConfidenceFrugally(carrier);
      return;
  }
  epi_name(modeE);  // throws for the unknown mode
}

void epi_ModuleList::processSink(epi_CommonDCR& carrier) const {
  const int32_t last = moduleCount() - 1;
  for (int32_t i = 0; i < last; ++i) carrier >> *membersE[i] >> carrier;
  carrier >> *membersE[last];
}

// The work carrier is never emptied: each member's input merges into what the one before left.
// On equal confidences the later member wins.
void epi_ModuleList::selectHighestConfidence(epi_CommonDCR& carrier, bool firstApproval) const {
  epi_CommonDCR work;
  epi_CommonDCR best;
  float bestConfidence = kNoConfidence;
  for (const epi_ModulePtr& member : membersE) {
    work.copy(carrier);
    work >> *member >> work;
    if (firstApproval && work.approved()) {
      best = work;
      break;
    }
    if (work.confidence() >= bestConfidence) {
      best.copy(work);
      bestConfidence = best.confidence();
    }
  }
  carrier = best;
}

// Keeps only the index of the best member, which then runs a second time on the list's input.
// On equal confidences the earlier member wins.
void epi_ModuleList::selectHighestConfidenceFrugally(epi_CommonDCR& carrier) const {
  epi_GeneralModule wrapper;
  const auto wrap = [&wrapper](const epi_Module& member) {
    wrapper.assignFrom(member);
    wrapper.attachedObjectE = member.attachedObjectE;
  };
  epi_CommonDCR work;
  float bestConfidence = kNoConfidence;
  int32_t bestIndex = 0;
  for (int32_t i = 0; i < moduleCount(); ++i) {
    wrap(*membersE[i]);
    work.copy(carrier);
    const float confidence = (work >> wrapper).out().confidence();
    if (confidence > bestConfidence) {
      bestConfidence = confidence;
      bestIndex = i;
    }
  }
  wrap(*membersE[bestIndex]);
  carrier >> wrapper >> carrier;
}

void epi_ModuleList::outProcess() const {
  if (membersE.empty()) return;
  epi_CommonDCR& carrier = commonDCR();
  switch (dataFlowTypeE) {
    case epi_DATA_SOURCE:
      *membersE[0] >> carrier;
      for (int32_t i = 1; i < moduleCount(); ++i) carrier >> *membersE[i] >> carrier;
      return;
    case epi_DATA_SINK:
      throw ert_Error(
          "void epi_ModuleList::outProcess() const: Data flow type is %s. Module cannot submit "
          "data.",
          epi_name(dataFlowTypeE));
    default:
      return;  // `out` hands on what the input stage left
  }
}

bool epi_ModuleList::approved() const {
  return membersE.empty() ? epi_Module::approved() : membersE.back()->approved();
}

void epi_ModuleList::graphics(const egr_GraphicsPtr& graphics) {
  epi_Module::graphics(graphics);
  for (epi_ModulePtr& member : membersE) member->graphics(graphics);
}

void epi_ModuleList::reset() {
  for (epi_ModulePtr& member : membersE) member->reset();
}

epi_Module* epi_ModuleList::handler(const ebs_String& command, const char* signature) const {
  epi_Module* found = nullptr;
  int32_t handlers = 0;
  for (const epi_ModulePtr& member : membersE) {
    if (!member->canExecute(command)) continue;
    found = member.get();
    ++handlers;
  }
  if (handlers > 1) {
    throw ert_Error(
        "%s:\nAmbiguous command '%s' in ModuleList\nMore than one submodule executes command",
        signature, command);
  }
  return found;
}

ebs_ObjectPtr epi_ModuleList::execute(const ebs_String& command, const ebs_ObjectList& arguments) {
  epi_Module* member = handler(command,
                               "ebs_ObjectPtr epi_ModuleList::execute( const ebs_String& commandA, "
                               "const ebs_ObjectList& objectListA )");
  return member ? member->execute(command, arguments) : epi_Module::execute(command, arguments);
}

const void* epi_ModuleList::execute(const ebs_String& command, const void* arguments) {
  epi_Module* member = handler(
      command,
      "const void* epi_ModuleList::execute( const ebs_String& commandA, const void* argPtrA )");
  return member ? member->execute(command, arguments) : epi_Module::execute(command, arguments);
}

bool epi_ModuleList::canExecute(const ebs_String& command) const {
  for (const epi_ModulePtr& member : membersE) {
    if (member->canExecute(command)) return true;
  }
  return false;
}

ebs_ObjectPtr epi_ModuleList::sharedPtr(const ebs_String& name) const {
  const int32_t index = sharedItemsE.find(name);
  if (index >= 0) return sharedItemsE.item(index).sharedRefE.ptr();
  return epi_Module::sharedPtr(name);
}

void epi_ModuleList::writeAll(esm_OutStream& out) const {
  Base::write(out);
  if (out.isText()) {
    ebs_version(out, staticClassId(), kListVersion, false);
    out.field("module list mode = ", modeE);
    for (int32_t i = 0; i < moduleCount(); ++i) {
      out.label("\n");
      writeBanner(out, i, membersE[i]->className());
      membersE[i]->write(out);
      out.label("\n");
    }
    out.label("\nend_of_list\n");
    out.label("shared item manager = ");
    sharedItemsE.write(out);
    out.label("\n#### END OF epi_ModuleList ####\n");
    return;
  }
  out << kListVersion << modeE << moduleCount();
  for (const epi_ModulePtr& member : membersE) member->write(out);
  sharedItemsE.write(out);
}

void epi_ModuleList::readAny(esm_InStream& in) {
  // Lists may refer to files of lists.
  const esm_NestingGuard nesting;
  const ebs_ClassId& stored = ebs_ClassId::peek(in);
  if (stored.isDerivedFrom(staticClassId())) {
    if (!in.isText()) {
      readBinary(in);
    } else if (in.match("epi_ModuleList via")) {
      ebs_ObjectRef referred;
      referred.read(in);
      assignFrom(referred.object());
    } else {
      readText(in);
    }
  } else if (stored.isDerivedFrom(ebs_ObjectList::staticClassId())) {
    rebuildFrom(in.value<ebs_ObjectList>());
  } else if (stored.isDerivedFrom(ebs_ObjectFList::staticClassId())) {
    auto files = in.value<ebs_ObjectFList>();
    files.resolveFileRefs();
    rebuildFrom(files);
  } else {
    throw ert_Error(
        "esm_InStream& epi_ModuleList::read( esm_InStream& inA ): cannot convert file of '%s' to "
        "'%s'",
        stored.name(), staticClassId().name());
  }
  adoptMembers();
}

void epi_ModuleList::readText(esm_InStream& in) {
  Base::read(in);
  const int32_t version = ebs_version(in, staticClassId(), kListVersion, false);
  in.field("module list mode =", modeE);
  membersE.clear();
  while (!in.lookAhead("end_of_list")) {
    if (in.eof()) {
      throw ert_Error(
          "epi_ModuleList::read( esm_InStream& inA ): unexpected end of file; 'end_of_list' "
          "expected");
    }
    epi_ModulePtr member;
    member = in.value<ebs_ObjectPtr>();
    // The pointer's check lets an empty object through; the chain would then run a member that
    // is not there.
    if (!member) in.parseError("epi_ModuleList::read( esm_InStream& inA ): a member is NULL");
    membersE.append(member);
  }
  in.expect("end_of_list");
  if (version >= kListVersion) in.field("shared item manager =", sharedItemsE);
}

void epi_ModuleList::readBinary(esm_InStream& in) {
  Base::read(in);
  const int32_t version = ebs_version(in, staticClassId(), kListVersion, false);
  in >> modeE;
  const int32_t count = in.readCount();
  membersE.clear();
  for (int32_t i = 0; i < count; ++i) {
    epi_ModulePtr member;
    member.create(ebs_ClassId::peek(in));
    member->read(in);
    membersE.append(member);
  }
  if (version >= kListVersion) in >> sharedItemsE;
}

}  // namespace pictor
