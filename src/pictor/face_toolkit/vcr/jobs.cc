#include "pictor/face_toolkit/vcr/jobs.h"

#include <cmath>
#include <cstring>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vcv/sdk_cues.h"

namespace pictor {
namespace {

constexpr const char* kRunSignature =
    "void vcr_DistributedClustererJob::run( int64 partA, int64 partsA, ebs_JobResult& resultA ) "
    "const";
constexpr const char* kMergeSignature =
    "void vcr_DistributedClustererJobResult::mergeTo( ebs_JobResult& resultA ) const";

// A cue or relator that only wraps the caller's functions is stored in its SDK form.
ebs_ObjectRef storable(const evc_Cue& cue) {
  if (const auto* external = ebs_cast<evc_ExtCue>(&cue))
    return ebs_ObjectRef(vcv_SdkCue(*external));
  return ebs_ObjectRef(cue);
}

ebs_ObjectRef storable(const evc_Relator* relator) {
  if (!relator) return {};
  if (const auto* external = ebs_cast<evc_ExtRelator>(relator)) {
    vcv_SdkCueRelator sdk;
    sdk.assignFrom(*external);
    return ebs_ObjectRef(sdk);
  }
  return ebs_ObjectRef(*relator);
}

}  // namespace

EBS_DEFINE_CLASS(vcr_DistributedClustererJobResult);

void vcr_DistributedClustererJobResult::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("job id = ", &Self::jobIdE);
  s.field("function name = ", &Self::functionNameE);
  s.custom(
      "cache = ", [](const Self& self, esm_OutStream& out) { self.cacheE.write(out); },
      [](Self& self, esm_InStream& in) {
        self.cacheE.read(in);
        // A stream from outside may hold any object here, or NULL; every later use of the
        // result would take it for a clusterer cache.
        if (!self.cacheE.as<vcr_ClustererCache>()) {
          throw ert_Error("%s:\nthe cache is no vcr_ClustererCache",
                          "vcr_DistributedClustererJobResult::read");
        }
      });
  s.afterAssign([](Self& self, const Self& source) { self.cache().assignFrom(source.cache()); });
}

vcr_DistributedClustererJobResult::vcr_DistributedClustererJobResult() {
  cacheE.create<vcr_ClustererCache>();
}

vcr_DistributedClustererJobResult::vcr_DistributedClustererJobResult(
    ert_TmplPtr<vcr_ClustererCache> cache)
    : vcr_DistributedClustererJobResult() {
  reset();
  cacheE.share(std::move(cache));
}

void vcr_DistributedClustererJobResult::reset() {
  cache().reset();
  jobIdE = 0;
  functionNameE = ebs_String();
}

void vcr_DistributedClustererJobResult::mergeInto(ebs_JobResult& result,
                                                  vcr_ClustererCache& cache) const {
  auto* target = ebs_cast<vcr_DistributedClustererJobResult>(&result);
  if (!target) {
    throw ert_Error("%s:\nresultA (%s) must be %s.\n", kMergeSignature, result.className(),
                    "vcr_DistributedClustererJobResult");
  }
  if (target->jobIdE == 0) {
    target->jobIdE = jobIdE;
    target->functionNameE = functionNameE;
  } else if (target->jobIdE != jobIdE) {
    throw ert_Error("%s:\njob ids differ (%lli vs. %lli)\n", kMergeSignature, jobIdE,
                    target->jobIdE);
  } else if (!(target->functionNameE == functionNameE)) {
    throw ert_Error("%s:\nfunction names differ (%s vs. %s)\n", kMergeSignature,
                    functionNameE.c_str(), target->functionNameE.c_str());
  }
  target->cache().mergeFrom(cache);
}

void vcr_DistributedClustererJobResult::mergeTo(ebs_JobResult& result) const {
  vcr_ClustererCache copy(cache());
  mergeInto(result, copy);
}

void vcr_DistributedClustererJobResult::mergeToAndReset(ebs_JobResult& result) {
  mergeInto(result, cache());
  reset();
}

EBS_DEFINE_CLASS(vcr_DistributedClustererJob);

void vcr_DistributedClustererJob::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("job id =        ", &Self::jobIdE);
  s.field("function name = ", &Self::functionNameE);
  s.custom("cue info base = ", &Self::writeBase, &Self::readBase);
  s.custom("relator =   ", &Self::writeRelator,
           [](Self& self, esm_InStream& in) { self.relatorRefE.read(in); });
  s.field("thr =       ", &Self::thrE);
  s.field("threads =   ", &Self::threadsE);
  s.field("job part =  ", &Self::jobPartE);
  s.field("job parts = ", &Self::jobPartsE);
  s.copied(&Self::cueArrE);
  s.copied(&Self::relatorRefE);
  s.afterRead([](Self& self) { self.linkOwnBase(); });
  s.afterAssign([](Self& self, const Self& source) { self.afterCopy(source); });
}

vcr_DistributedClustererJob::vcr_DistributedClustererJob(float threshold,
                                                         const vcr_CueInfoBase& base,
                                                         const ebs_String& functionName,
                                                         const vcr_ThreadPool* threadPool,
                                                         int32_t threads)
    : functionNameE(functionName),
      thrE(threshold),
      threadsE(threads),
      threadPoolE(threadPool),
      cueInfoBaseE(&base) {
  uint32_t hash = base.hash();
  hash = vcr_mix(hash, static_cast<uint32_t>(std::lrint(double{threshold} * 65536.0)));
  for (int32_t i = 0; i < functionName.length(); ++i) {
    hash = vcr_mix(hash, static_cast<uint8_t>(functionName.c_str()[i]));
  }
  jobIdE = hash;
}

double vcr_DistributedClustererJob::cost() const {
  if (!cueInfoBaseE) return -1.0;
  const double records = cueInfoBaseE->size();
  return records * records / double(jobPartsE);
}

const ebs_ClassId& vcr_DistributedClustererJob::resultClassId() const {
  return vcr_DistributedClustererJobResult::staticClassId();
}

vcr_CueInfoBase& vcr_DistributedClustererJob::cueInfoBase() {
  auto* base = cueInfoBaseRefE.as<vcr_CueInfoBase>();
  if (!base) {
    throw ert_Error(
        "vcr_CueInfoBase& vcr_DistributedClustererJob::cueInfoBase(): cueInfoBaseRefE not "
        "defined\n");
  }
  return *base;
}

void vcr_DistributedClustererJob::afterCopy(const vcr_DistributedClustererJob& source) {
  cueInfoBaseE = nullptr;
  cueInfoBaseRefE.release();
  // A job without a base has none to copy: the copy stays without one too.
  if (!source.cueInfoBaseE) return;
  auto& base = cueInfoBaseRefE.create<vcr_CueInfoBase>();
  base = *source.cueInfoBaseE;
  cueInfoBaseE = &base;
  // A job that owns its cues and relator hands its copy copies of its own, so that the copy
  // does not point into it.
  if (cueArrE.size() == base.size() && base.size() > 0) {
    for (int32_t i = 0; i < base.size(); ++i) {
      base[i].cueE = cueArrE[i].empty() ? nullptr : &cueArrE[i].object<evc_Cue>();
    }
  }
  if (const auto* relator = relatorRefE.as<evc_Relator>()) base.relatorE = relator;
}

void vcr_DistributedClustererJob::linkOwnBase() {
  if (auto* base = cueInfoBaseRefE.as<vcr_CueInfoBase>()) {
    base->relatorE = relatorRefE.as<evc_Relator>();
    cueInfoBaseE = base;
  }
}

void vcr_DistributedClustererJob::writeBase(esm_OutStream& out) const {
  const vcr_CueInfoBase empty;
  const vcr_CueInfoBase& base = cueInfoBaseE ? *cueInfoBaseE : empty;
  base.write(out);
  if (out.isText()) out.label("\n");
  for (const vcr_CueInfo& record : base) {
    ebs_ObjectRef cue;
    if (record.cueE) cue = storable(*record.cueE);
    cue.write(out);
    if (out.isText()) out.label("\n");
  }
}

void vcr_DistributedClustererJob::readBase(esm_InStream& in) {
  auto& base = cueInfoBaseRefE.create<vcr_CueInfoBase>();
  cueInfoBaseE = &base;
  base.read(in);
  cueArrE.size(base.size());
  for (int32_t i = 0; i < base.size(); ++i) {
    cueArrE[i].read(in);
    base[i].cueE = cueArrE[i].as<evc_Cue>();
    // A reference from outside that holds NULL or an object of another class would be compared
    // as a cue by every run of the job.
    if (!base[i].cueE) {
      throw ert_Error("%s:\nrecord %i has no cue",
                      "void vcr_DistributedClustererJob::readBase( esm_InStream& inA )", i);
    }
  }
}

void vcr_DistributedClustererJob::writeRelator(esm_OutStream& out) const {
  storable(cueInfoBaseE ? cueInfoBaseE->relatorE : nullptr).write(out);
}

void vcr_DistributedClustererJob::createPartialJob(int64_t part, int64_t parts,
                                                   ebs_Job& job) const {
  auto* partial = ebs_cast<vcr_DistributedClustererJob>(&job);
  if (!partial) {
    throw ert_Error("%s:\njobA (%s) must be %s\n",
                    "void vcr_DistributedClustererJob::createPartialJob( int64 partA, int64 "
                    "partsA, ebs_Job& jobA ) const",
                    job.className(), "vcr_DistributedClustererJob");
  }
  partial->assignFrom(*this);
  partial->jobPartsE = jobPartsE * parts;
  partial->jobPartE = jobPartE * parts + part;
}

void vcr_DistributedClustererJob::run(int64_t part, int64_t parts, ebs_JobResult& result) const {
  auto* target = ebs_cast<vcr_DistributedClustererJobResult>(&result);
  if (!target) {
    throw ert_Error("%s:\nresultA (%s) must be '%s'", kRunSignature, result.className(),
                    "vcr_DistributedClustererJobResult");
  }
  if (parts <= 0) throw ert_Error("%s:\npartsA '%i' <= 0", kRunSignature, parts);
  if (part < 0 || part >= parts) {
    throw ert_Error("%s:\npartA '%i' out of range [0, %i]", kRunSignature, part, parts - 1);
  }
  if (const auto* relator = relatorRefE.as<evc_Relator>(); relator && relator->lacksParent()) {
    throw ert_Error(
        "%s:\nThis job needs re-registration of a plugin to compute the result. Use function "
        "'setPlugin'.",
        kRunSignature);
  }
  // A job read from a stream brings its own base: without one, or without a relator or with its
  // repel groups out of order, the rows would be computed from nothing or grouped wrongly.
  if (!cueInfoBaseE) throw ert_Error("%s:\nthe job has no cue info base", kRunSignature);
  cueInfoBaseE->checkConsistency();

  vcr_ClustererCache& cache = target->cache();
  const char* function = functionNameE.c_str();
  const bool create = std::strcmp(function, "createClusters") == 0;
  const bool assign = std::strcmp(function, "assignClusters") == 0;
  const bool merge = std::strcmp(function, "mergeClusters") == 0;
  // Checked before the result takes the job's id and name: a refused run would otherwise leave
  // the result's old rows under this job's id and name, and they would merge as this job's.
  if (!create && !assign && !merge) {
    throw ert_Error("%s:\ninvalid cluster function (%s)", kRunSignature, function);
  }
  target->jobIdE = jobIdE;
  target->functionNameE = functionNameE;
  cache.skipBothClusteredE = assign;
  cache.skipEqualClusterIdE = false;
  cache.skipUnequalClusterIdE = merge;
  cache.reset();
  const vcr_ThreadPool* pool = threadPoolE ? threadPoolE : &ownThreadPoolE;
  cache.createPartialCache(thrE, *cueInfoBaseE, jobPartE * parts + part, jobPartsE * parts, pool,
                           threadsE);
}

void vcr_DistributedClustererJob::setPlugin(ebs_Object* plugin) {
  if (auto* relator = relatorRefE.as<evc_Relator>(); relator && relator->lacksParent()) {
    relator->setParent(plugin);
  }
}

}  // namespace pictor
