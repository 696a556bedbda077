#include "pictor/face_toolkit/ebs/processing/job.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(ebs_JobResult);
EBS_DEFINE_ABSTRACT_CLASS(ebs_Job);
EBS_DEFINE_CLASS(ebs_Processor);
EBS_DEFINE_CLASS(ebs_CallbackProcessor);

void ebs_JobResult::describe(ebs_Schema<Self>&) {}
void ebs_Job::describe(ebs_Schema<Self>&) {}
void ebs_Processor::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

void ebs_CallbackProcessor::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
}

void ebs_JobResult::mergeToAndReset(ebs_JobResult& result) {
  mergeTo(result);
  reset();
}

void ebs_Job::createPartialJob(int64_t, int64_t, ebs_Job&) const {
  throw ert_Error(
      "%s:\nThis function is not available in '%s'",
      "void ebs_Job::createPartialJob( int64 partA, int64 partsA, ebs_Job& jobA ) const",
      className());
}

bool ebs_Processor::process(const ebs_Job& job, ebs_JobResult& result) const {
  job.runWhole(result);
  return true;
}

void ebs_CallbackProcessor::setCallback(Callback callback, void* userData) {
  callbackE = callback;
  userDataE = userData;
}

bool ebs_CallbackProcessor::process(const ebs_Job& job, ebs_JobResult& result) const {
  if (!callbackE) {
    throw ert_Error(
        "%s:\nNo callback defined.",
        "void ebs_CallbackProcessor::process( const ebs_Job& jobA, ebs_JobResult& resultA ) const");
  }
  return callbackE(userDataE, job, result);
}

}  // namespace pictor
