#include "pictor/face_toolkit/vmm/wgt_model.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/vmm/sim_maps.h"

namespace pictor {

// ---- vmm_WgtCue

EBS_DEFINE_CLASS(vmm_WgtCue);

void vmm_WgtCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("cue ref = ", &Self::cueRefE);
  s.field("weight =  ", &Self::weightE);
}

// ---- vmm_WgtModel

EBS_DEFINE_CLASS(vmm_WgtModel);

void vmm_WgtModel::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("wgt cue set = ", &Self::wgtCueSetE);
}

const vmm_WgtCue& vmm_WgtModel::entryAt(int32_t index) const {
  return wgtCueSetE.at(index).object<vmm_WgtCue>();
}

vmm_WgtCue& vmm_WgtModel::entryAt(int32_t index) {
  return wgtCueSetE.at(index).object<vmm_WgtCue>();
}

const evc_Cue& vmm_WgtModel::cueAt(int32_t index) const {
  return evc_asCue(*entryAt(index).cueRefE);
}

bool vmm_WgtModel::hasKey(const ebs_String& key) const {
  const int32_t position = wgtCueSetE.position(key);
  return position >= 0 && !wgtCueSetE[position].empty();
}

const evc_Cue& vmm_WgtModel::cueOf(const ebs_String& key) const {
  return evc_asCue(*wgtCueSetE.objectRef(key).object<vmm_WgtCue>().cueRefE);
}

void vmm_WgtModel::remove(const ebs_String& key) { wgtCueSetE.remove(key); }

void vmm_WgtModel::remove(int32_t index) {
  if (index >= 0 && index < entryCount()) remove(ebs_String(keyAt(index)));
}

void vmm_WgtModel::set(const ebs_String& key, const ebs_Object& object) {
  wgtCueSetE.set(key) = object;
}

ets_DoubleVec vmm_WgtModel::wgtVec() const {
  ets_DoubleVec weights(entryCount());
  for (int32_t i = 0; i < entryCount(); ++i) weights[i] = weightAt(i);
  return weights;
}

void vmm_WgtModel::wgtVec(const ets_DoubleVec& weights) {
  if (weights.size() != entryCount()) {
    throw ert_Error("%s:\nsize mismatch", "void vmm_WgtModel::wgtVec( const ets_DoubleVec& vecA )");
  }
  // Every entry is checked to be a weighted cue before any weight is written, so that a model
  // holding another object refuses the vector with all its weights as they were.
  for (int32_t i = 0; i < entryCount(); ++i) entryAt(i);
  for (int32_t i = 0; i < entryCount(); ++i) entryAt(i).weightE = weights[i];
}

// ---- vmm_WgtModelManager

namespace {

constexpr char kRawSim[] = "float rawSim( const evc_Cue& cueA, const vcv_Model& modelA ) const";
constexpr char kCompareModels[] =
    "float vmm_WgtModelManager::compare( const vcv_Model& model1A, const vcv_Model& model2A ) "
    "const";
constexpr char kAccept[] =
    "bool vmm_WgtModelManager::accept( const ebs_String& keyA, const evc_Cue& cueA, vcv_Model& "
    "modelA ) const";
constexpr char kReject[] =
    "bool vmm_WgtModelManager::reject( const evc_Cue& cueA, vcv_Model& modelA ) const";
constexpr char kShrink[] =
    "bool vmm_WgtModelManager::shrink( int32 sizeA, vcv_Model& modelA ) const";
constexpr char kInfoVec[] =
    "ets_FloatVec vmm_WgtModelManager::infoVec( const evc_Cue& cueA, const vcv_Model& modelA ) "
    "const";

template <class Model>
auto& weighted(Model& model, const char* signature, const char* name = "modelA") {
  using Weighted = std::conditional_t<std::is_const_v<Model>, const vmm_WgtModel, vmm_WgtModel>;
  auto* cast = ebs_cast<vmm_WgtModel>(&model);
  if (!cast) throw ert_Error("%s:\nincorrect %s (%s)", signature, name, model.className());
  return static_cast<Weighted&>(*cast);
}

// The index of the smallest weight, the first of equals.
int32_t lightest(const vmm_WgtModel& model) {
  int32_t index = 0;
  for (int32_t i = 1; i < model.entryCount(); ++i) {
    if (model.weightAt(i) < model.weightAt(index)) index = i;
  }
  return index;
}

}  // namespace

EBS_DEFINE_CLASS(vmm_WgtModelManager);

void vmm_WgtModelManager::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("relator =             ", &Self::relatorE);
  s.field("norm exp =            ", &Self::normExpE);
  s.field("max size =            ", &Self::maxSizeE);
  s.field("reject target sim =   ", &Self::rejectTargetSimE);
  s.field("score pow arr =       ", &Self::scorePowArrE);
  s.field("sim pow moments =     ", &Self::simPowMomentsE);
  s.field("wgt base =            ", &Self::wgtBaseE);
  s.field("info target map set = ", &Self::infoTargetMapSetE);
  s.field("model sim map =       ", &Self::modelSimMapE);
  s.field("default score =       ", &Self::defaultScoreE);
  s.field("score accept filter = ", &Self::scoreAcceptFilterE);
}

vmm_WgtModelManager::vmm_WgtModelManager() { modelSimMapE.create<vmm_ModelSimMap>(); }

void vmm_WgtModelManager::setRelator(const evc_Relator& relator) { relatorE = relator; }

void vmm_WgtModelManager::clear() {
  relatorE.release();
  rejectTargetSimE.release();
  scoreAcceptFilterE.release();
  scorePowArrE.release();
  simPowMomentsE.release();
  infoTargetMapSetE.clear();
}

void vmm_WgtModelManager::resolveFileRefs() {
  relatorE.resolveFileRefs();
  rejectTargetSimE.resolveFileRefs();
  infoTargetMapSetE.resolveFileRefs();
  modelSimMapE.resolveFileRefs();
  scoreAcceptFilterE.resolveFileRefs();
}

const evc_Relator& vmm_WgtModelManager::relator(const char* signature) const {
  if (relatorE.empty()) throw ert_Error("%s:\nrelator missing", signature);
  return relatorE.object<evc_Relator>();
}

float vmm_WgtModelManager::score(const evc_Cue& cue) const {
  const float own = cue.score();
  return own > 0 ? own : defaultScoreE;
}

double vmm_WgtModelManager::mapSim(double sim, double size) const {
  return modelSimMapE.object<vmm_ModelSimMap>().map(sim, size);
}

float vmm_WgtModelManager::rawSim(const evc_Cue& cue, const vcv_Model& model) const {
  const evc_Relator& rel = relator(kRawSim);
  const vmm_WgtModel& wgtModel = weighted(model, kRawSim);
  double weights = 0;
  double sum = 0;
  for (int32_t i = 0; i < wgtModel.entryCount(); ++i) {
    const double weight = std::max(0.0, wgtModel.weightAt(i));
    // An entry of no weight adds 0 x sim^p = 0 for every finite similarity, so its cue is not
    // compared at all; a similarity the relator cannot give (NaN) then cannot turn the mean into
    // NaN through an entry that has no say in it.
    if (weight == 0) continue;
    weights += weight;
    sum += weight * std::pow(double{rel.sim(cue, wgtModel.cueAt(i))}, double{normExpE});
  }
  return weights > 0 ? static_cast<float>(sum / weights) : 0.0f;
}

float vmm_WgtModelManager::compare(const evc_Cue& cue, const vcv_Model& model) const {
  const double raw = std::clamp(double{rawSim(cue, model)}, 0.0, 1.0);
  return static_cast<float>(
      mapSim(std::pow(raw, 1 / double{normExpE}), double(model.entryCount())));
}

float vmm_WgtModelManager::compare(const vcv_Model& model1, const vcv_Model& model2) const {
  const evc_Relator& rel = relator(kCompareModels);
  const vmm_WgtModel& first = weighted(model1, kCompareModels, "model1A");
  const vmm_WgtModel& second = weighted(model2, kCompareModels, "model2A");
  double weights = 0;
  double sum = 0;
  for (int32_t i = 0; i < first.entryCount(); ++i) {
    for (int32_t j = 0; j < second.entryCount(); ++j) {
      const double weight = std::max(0.0, first.weightAt(i)) * std::max(0.0, second.weightAt(j));
      // A pair of no weight is not compared, as in rawSim.
      if (weight == 0) continue;
      weights += weight;
      sum += weight * std::pow(double{rel.sim(first.cueAt(i), second.cueAt(j))}, double{normExpE});
    }
  }
  const double mean = std::clamp(weights > 0 ? sum / weights : 0.0, 0.0, 1.0);
  const int32_t pairs = first.entryCount() * second.entryCount();
  return static_cast<float>(mapSim(std::pow(mean, 1 / double{normExpE}), double(pairs)));
}

ets_FloatVec vmm_WgtModelManager::infoVec(const evc_Cue& cue, const vcv_Model& model) const {
  const evc_Relator& rel = relator(kInfoVec);
  const vmm_WgtModel& wgtModel = weighted(model, kInfoVec);
  const int32_t k = wgtModel.entryCount();
  ets_FloatVec sims(k);
  for (int32_t i = 0; i < k; ++i) sims[i] = rel.sim(cue, wgtModel.cueAt(i));
  const float sigma = score(cue);

  ets_FloatVec info;
  for (const float exponent : scorePowArrE) {
    info.append(static_cast<float>(std::pow(double{sigma}, double{exponent})));
  }
  for (const float order : simPowMomentsE) {
    double moment = 0;
    if (order == 0) {
      double product = 1;
      for (const float sim : sims) product *= sim;
      moment = k < 1 ? 1.0 : std::pow(product, 1.0 / k);
    } else if (k >= 1) {
      for (const float sim : sims) moment += std::pow(double{sim}, double{order});
      moment /= k;
    }
    info.append(static_cast<float>(moment));
  }
  return info;
}

double vmm_WgtModelManager::initialWeight(const evc_Cue& cue, const vcv_Model& model) const {
  const int32_t n = model.entryCount();
  if (n == 0 || infoTargetMapSetE.size() == 0) return 1.0;
  // The largest key that is at most the model's size, or else the smallest key.
  int32_t chosen = -1;
  int32_t smallest = 0;
  for (int32_t i = 0; i < infoTargetMapSetE.size(); ++i) {
    const int64_t key = infoTargetMapSetE.key(i);
    if (key < infoTargetMapSetE.key(smallest)) smallest = i;
    if (key <= n && (chosen < 0 || key > infoTargetMapSetE.key(chosen))) chosen = i;
  }
  if (chosen < 0) chosen = smallest;
  const auto& map = infoTargetMapSetE.at(chosen).object<ets_ScalarMap>();
  const float exponent = map.map(infoVec(cue, model));
  return std::pow(double{wgtBaseE}, double{exponent});
}

bool vmm_WgtModelManager::accept(const ebs_String& key, const evc_Cue& cue,
                                 vcv_Model& model) const {
  relator(kAccept);
  vmm_WgtModel& wgtModel = weighted(model, kAccept);
  wgtModel.validateKey(key);
  if (!scoreAcceptFilterE.empty()) {
    const auto* filter = scoreAcceptFilterE.as<ets_FlagOperator>();
    if (!filter) {
      throw ert_Error("%s:\nincorrect scoreAcceptFilterE (%s)", kAccept,
                      scoreAcceptFilterE->className());
    }
    if (!filter->map(score(cue))) return false;
  }
  const double weight = initialWeight(cue, wgtModel);
  // A full model makes room by its lightest entry, or refuses, even for a key that it has: the
  // new cue must outweigh what it displaces.
  if (wgtModel.entryCount() >= maxSizeE) {
    if (wgtModel.entryCount() == 0) return false;
    const int32_t drop = lightest(wgtModel);
    if (wgtModel.weightAt(drop) >= weight) return false;
    wgtModel.remove(drop);
  }
  wgtModel.set(key, vmm_WgtCue(cue, weight));
  return true;
}

bool vmm_WgtModelManager::reject(const evc_Cue& cue, vcv_Model& model) const {
  vmm_WgtModel& wgtModel = weighted(model, kReject);
  if (rejectTargetSimE.empty()) throw ert_Error("%s:\nrejectTargetSimE not defined", kReject);
  const int32_t n = wgtModel.entryCount();
  if (n <= 1) return false;
  const float sim = compare(cue, wgtModel);
  float target = 0;
  if (const auto* fixed = rejectTargetSimE.as<ebs_FloatObj>()) {
    target = fixed->value();
  } else if (const auto* function = rejectTargetSimE.as<ets_ScalarOperator>()) {
    target = function->map(sim);
  } else {
    throw ert_Error("%s:\nunhandled rejectTargetSimE (%s)", kReject, rejectTargetSimE->className());
  }
  if (sim <= target) return false;

  const double goal =
      std::pow(modelSimMapE.object<vmm_ModelSimMap>().inverseMap(target, n), double{normExpE});
  const evc_Relator& rel = relator(kReject);
  ets_DoubleVec weights = wgtModel.wgtVec();
  ets_DoubleVec excess(n);
  for (int32_t i = 0; i < n; ++i) {
    excess[i] = std::pow(double{rel.sim(cue, wgtModel.cueAt(i))}, double{normExpE}) - goal;
  }
  const double squares = excess * excess;
  if (squares == 0) return false;
  // The nearest weights on the plane where the weighted excess sums to 0.
  const double step = (weights * excess) / squares;
  double total = 0;
  for (int32_t i = 0; i < n; ++i) {
    weights[i] = std::max(weights[i] - step * excess[i], 1e-10);
    total += weights[i];
  }
  weights *= n / total;
  wgtModel.wgtVec(weights);
  return true;
}

bool vmm_WgtModelManager::shrink(int32_t size, vcv_Model& model) const {
  if (size < 0) throw ert_Error("%s:\nsizeA (%i) < 0", kShrink, size);
  vmm_WgtModel& wgtModel = weighted(model, kShrink);
  if (wgtModel.entryCount() <= size) return false;
  while (wgtModel.entryCount() > size) wgtModel.remove(lightest(wgtModel));
  return true;
}

}  // namespace pictor
