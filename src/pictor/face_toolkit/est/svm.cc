#include "pictor/face_toolkit/est/svm.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(est_SVM);

void est_SVM::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("vec arr =    ", &Self::vecArrE);
  s.field("cff arr =    ", &Self::cffArrE);
  s.field("thr =        ", &Self::thrE);
  s.field("kernel ref = ", &Self::kernelRefE);
  s.equalsDerived();
}

float est_SVM::map(const ets_FloatVec& vec) const {
  const auto* kernel = kernelRefE ? &kernelRefE.object<ets_ScalarRelation>() : nullptr;
  ets_FloatVec weighted;
  float sum = 0;
  // A stored model with fewer coefficients than support vectors throws from at() instead of
  // reading past the coefficients.
  for (int32_t i = 0; i < vecArrE.size(); ++i) {
    if (kernel) {
      sum += cffArrE.at(i) * kernel->relation(vec, vecArrE[i]);
    } else {
      weighted = vec;
      sum += (weighted *= cffArrE.at(i)) * vecArrE[i];
    }
  }
  return sum - thrE;
}

EBS_DEFINE_VALUE_CLASS(est_SVMTrainParam);

void est_SVMTrainParam::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("smb = ", &Self::smbE);
  s.field("tol = ", &Self::tolE);
  s.field("eps = ", &Self::epsE);
  s.field("cache matrix = ", &Self::cacheMatrixE);
  s.field("max iterations = ", &Self::maxIterationsE);
}

EBS_DEFINE_VALUE_CLASS(est_SVMTrainData);

void est_SVMTrainData::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("kernel ref =    ", &Self::kernelRefE);
  s.field("train param =   ", &Self::trainParamE);
  s.field("vec arr =       ", &Self::vecArrE);
  s.field("cls arr =       ", &Self::clsArrE);
  s.field("alp arr =       ", &Self::alpArrE);
  s.field("err arr =       ", &Self::errArrE);
  s.field("max err ind =   ", &Self::maxErrIndE);
  s.field("min err ind =   ", &Self::minErrIndE);
  s.field("rnd seed =      ", &Self::rndSeedE);
  s.field("kernel matrix = ", &Self::kernelMatrixE);
  s.field("thr = ", &Self::thrE);
}

void est_SVMTrainData::clear() {
  est_SVMTrainData empty;
  empty.trainParamE = trainParamE;
  *this = std::move(empty);
}

}  // namespace pictor
