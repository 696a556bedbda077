#include "pictor/face_toolkit/egc/hom_cue_arrs.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"

namespace pictor {

template <class Jet, class Data>
void egc_TmplHomCueArr<Jet, Data>::init(int32_t count, const egc_GaborParam& gaborParam) {
  const int32_t length = gaborParam.size();
  storageE.sizeForOverwrite(ert_sizeProduct(count, length));
  blockE = storageE.data();
  countE = count;
  lengthE = length;
  workingE.gaborParam(gaborParam);
  workingE.view(blockE, lengthE);
}

template <class Jet, class Data>
void egc_TmplHomCueArr<Jet, Data>::setCue(int32_t index, const Jet& jet) {
  if (index < 0 || index >= countE || jet.size() != lengthE) {
    throw ert_RangeError(
        "void %s::setCue( int32 indexA, const %s& cueA ): index %i of %i, jet of %i entries for "
        "%i",
        this->className(), jet.className(), index, countE, jet.size(), lengthE);
  }
  std::copy(jet.data(), jet.data() + lengthE, blockE + int64_t{index} * lengthE);
}

template <class Jet, class Data>
void egc_TmplHomCueArr<Jet, Data>::setView(int32_t count, Entry* entries) {
  storageE.release();
  blockE = entries;
  countE = count;
  workingE.view(blockE, lengthE);
}

template <class Jet, class Data>
const Jet& egc_TmplHomCueArr<Jet, Data>::jet(int32_t index) const {
  if (index < 0 || index >= countE) {
    throw ert_RangeError(
        "const evc_Cue& %s::cue( int32 indexA ) const: indexA = %i is outside [ 0, %i )",
        this->className(), index, countE);
  }
  workingE.view(blockE + int64_t{index} * lengthE, lengthE);
  return workingE;
}

template <class Jet, class Data>
ebs_ObjectPtr egc_TmplHomCueArr<Jet, Data>::paramPtr(int32_t precision) const {
  return egc_createTrafo(Jet::staticClassId(), gaborParam(), precision);
}

template <class Jet, class Data>
void egc_TmplHomCueArr<Jet, Data>::copyFrom(const egc_TmplHomCueArr& other) {
  init(other.countE, other.gaborParam());
  std::copy(other.blockE, other.blockE + int64_t{countE} * lengthE, blockE);
}

template <class Jet, class Data>
void egc_TmplHomCueArr<Jet, Data>::writeArr(esm_OutStream& out) const {
  out.field("gabor param = ", gaborParam());
  out.field("number of cues = ", countE);
  out.label("cue data:\n");
  if (blockE == storageE.data()) {
    out << storageE;
  } else {
    Data copy;
    copy.sizeForOverwrite(ert_sizeProduct(countE, lengthE));
    std::copy(blockE, blockE + copy.size(), copy.data());
    out << copy;
  }
  out.label("\n");
}

template <class Jet, class Data>
void egc_TmplHomCueArr<Jet, Data>::readArr(esm_InStream& in) {
  egc_GaborParam gaborParam;
  in.field("gabor param =", gaborParam);
  const int32_t count = in.label("number of cues =").value<int32_t>();
  Data data;
  in.label("cue data:") >> data;
  // The jets must fill the block exactly, or cue() would read past it.
  if (count < 0 || data.size() != int64_t{count} * gaborParam.size()) {
    throw ert_Error(
        "esm_InStream& %s::read( esm_InStream& inA ):\n%i jets of %i entries, but %i entries "
        "stored",
        this->className(), count, gaborParam.size(), data.size());
  }
  storageE = std::move(data);
  blockE = storageE.data();
  countE = count;
  lengthE = gaborParam.size();
  workingE.gaborParam(gaborParam);
  workingE.view(blockE, lengthE);
}

template class egc_TmplHomCueArr<egc_APhCue, ebs_AbsPhaseArr>;
template class egc_TmplHomCueArr<egc_AbsCue, ebs_FloatArr>;

EBS_DEFINE_VALUE_CLASS(egc_APhHomCueArr);

void egc_APhHomCueArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeArr, &Self::readArr);
}

void egc_APhHomCueArr::clear() {
  storageE.release();
  blockE = nullptr;
  countE = lengthE = 0;
  workingE.view(nullptr, 0);
}

EBS_DEFINE_VALUE_CLASS(egc_AbsHomCueArr);

void egc_AbsHomCueArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeArr, &Self::readArr);
  s.assignFrom<egc_APhHomCueArr>([](Self& self, const egc_APhHomCueArr& jets) { self = jets; });
}

egc_AbsHomCueArr& egc_AbsHomCueArr::operator=(const egc_APhHomCueArr& jets) {
  init(jets.size(), jets.gaborParam());
  const ebs_AbsPhase* from = jets.data();
  for (int64_t i = 0; i < int64_t{countE} * lengthE; ++i) blockE[i] = from[i].abs;
  return *this;
}

}  // namespace pictor
