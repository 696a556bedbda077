// Work that can be stored, split into parts and handed to a processor.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class ebs_JobResult : public ebs_Object {
  EBS_CLASS(ebs_JobResult, ebs_Object);

 public:
  ebs_JobResult() = default;

  // The job that this is a result of.
  virtual int64_t jobId() const { return 0; }

  // An estimate of the stored size in bytes; 0 when unknown.
  virtual int64_t sizeEstimate() const { return 0; }

  virtual void reset() = 0;

  // Adds this result to another one.
  virtual void mergeTo(ebs_JobResult& result) const = 0;
  virtual void mergeToAndReset(ebs_JobResult& result);
};

class ebs_Job : public ebs_Object {
  EBS_CLASS(ebs_Job, ebs_Object);

 public:
  ebs_Job() = default;

  virtual int64_t jobId() const { return 0; }

  // An estimate of the work; negative when unknown.
  virtual double cost() const { return -1.0; }

  virtual const ebs_ClassId& resultClassId() const = 0;

  // Estimates of the stored sizes in bytes; 0 when unknown.
  virtual int64_t sizeEstimate() const { return 0; }
  virtual int64_t resultSizeEstimate() const { return 0; }

  // Makes `job` one of `parts` parts of this job. Throws unless a derived class provides it.
  virtual void createPartialJob(int64_t part, int64_t parts, ebs_Job& job) const;

  virtual void run(int64_t part, int64_t parts, ebs_JobResult& result) const = 0;
  virtual void runWhole(ebs_JobResult& result) const { run(0, 1, result); }

  virtual void setPlugin(ebs_Object* plugin) {}
};

// Runs jobs for a caller. This base lets a job run itself.
class ebs_Processor : public ebs_Object {
  EBS_CLASS(ebs_Processor, ebs_Object);

 public:
  ebs_Processor() = default;

  // Returns whether the job was done.
  virtual bool process(const ebs_Job& job, ebs_JobResult& result) const;
};

// Hands jobs to the application. The callback is neither stored nor copied.
class ebs_CallbackProcessor : public ebs_Processor {
  EBS_CLASS(ebs_CallbackProcessor, ebs_Processor);

 public:
  using Callback = bool (*)(void* userData, const ebs_Job& job, ebs_JobResult& result);

  ebs_CallbackProcessor() = default;

  void setCallback(Callback callback, void* userData);

  // Throws without a callback.
  bool process(const ebs_Job& job, ebs_JobResult& result) const override;

 private:
  Callback callbackE = nullptr;
  void* userDataE = nullptr;
};

}  // namespace pictor
