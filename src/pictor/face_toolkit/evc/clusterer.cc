#include "pictor/face_toolkit/evc/clusterer.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kUpdateHint = "You might want to check for a newer module version.\n";

[[noreturn]] void throwNoRecordForm(const char* operation, const evc_Clusterer& clusterer) {
  throw ert_Error(
      "int32 evc_Clusterer::%s( const evc_Relator& relatorA, float thrA, evc_CueInfoArr& "
      "cueInfoArrA ) const:\nThis function is not supported by the current clusterer module "
      "(%s).\n%s",
      operation, clusterer.className(), kUpdateHint);
}

}  // namespace

EBS_DEFINE_ABSTRACT_CLASS(evc_Clusterer);

void evc_Clusterer::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

void evc_Clusterer::setThreads(int32_t threads) {
  if (threads < 2) return;
  throw ert_Error(
      "void evc_Clusterer::setThreads( int32 threadsA ):\nClusterer %s only supports one thread.\n",
      className());
}

void evc_Clusterer::setMemoryLimit(int64_t bytes) {
  if (bytes == kNoMemoryLimit) return;
  throw ert_Error(
      "void evc_Clusterer::setMemoryLimit( int64 bytesA ):\nSpecifying a memory limit is not "
      "supported in %s.\n",
      className());
}

void evc_Clusterer::setMinEfficiency(float) {
  throw ert_Error(
      "void evc_Clusterer::setMinEfficiency( float efficiencyA ):\nFunction is not supported in "
      "%s\n",
      className());
}

void evc_Clusterer::setProcessor(ebs_Processor*) {
  throw ert_Error(
      "virtual void evc_Clusterer::setProcessor( ebs_Processor* processorPtrA ):\nThe current "
      "clusterer module (%s) does not support external processing.\n%s",
      className(), kUpdateHint);
}

int32_t evc_Clusterer::createClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                      ebs_IntArr& clusterIds, float threshold,
                                      int32_t maxClusterSize) const {
  if (maxClusterSize >= 0) {
    throw ert_Error(
        "int32 evc_Clusterer::createClusters( const ebs_ObjectCollection& cueArrA, const "
        "evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA = -1, int32 maxClusterSizeA = -1 ) "
        "const: maxClusterSizeA >= 0 is not supported in %s\n",
        className());
  }
  evc_CueInfoArr infos(cues, clusterIds);
  const int32_t result = createClusters(relator, threshold, infos);
  infos.convertOutClusterIdTo(clusterIds);
  return result;
}

int32_t evc_Clusterer::assignClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                      ebs_IntArr& clusterIds, float threshold) const {
  evc_CueInfoArr infos(cues, clusterIds);
  const int32_t result = assignClusters(relator, threshold, infos);
  infos.convertOutClusterIdTo(clusterIds);
  return result;
}

int32_t evc_Clusterer::createClusters(const evc_Relator&, float, evc_CueInfoArr&) const {
  throwNoRecordForm("createClusters", *this);
}

int32_t evc_Clusterer::assignClusters(const evc_Relator&, float, evc_CueInfoArr&) const {
  throwNoRecordForm("assignClusters", *this);
}

int32_t evc_Clusterer::mergeClusters(const evc_Relator&, float, evc_CueInfoArr&) const {
  throwNoRecordForm("mergeClusters", *this);
}

EBS_DEFINE_ABSTRACT_CLASS(evc_ClusterRelator);

void evc_ClusterRelator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

EBS_DEFINE_ABSTRACT_CLASS(evc_Searcher);

void evc_Searcher::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

void evc_Searcher::assign(const ebs_ObjectCollection&, const evc_Relator&) {
  throw ert_Error(
      "void evc_Searcher::assign( const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA "
      "):\nfunction is not implemented in %s",
      className());
}

int32_t evc_Searcher::clusterStep(float* progress) {
  if (progress) *progress = 1;
  return 0;
}

int32_t evc_Searcher::search(const evc_Cue&, int32_t, ebs_IntArr&, ebs_FloatArr&) const {
  throw ert_Error(
      "int32 evc_Searcher::search( const evc_Cue& probeA, int32 sizeA,\tebs_IntArr& idxArrA, "
      "ebs_FloatArr& simArrA ) const:\nfunction is not implemented in %s",
      className());
}

}  // namespace pictor
