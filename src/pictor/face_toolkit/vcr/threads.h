// The thread settings that the clusterers carry. No code starts a thread: the pool stays empty
// and all clustering runs in the calling thread.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

class vcr_Thread : public ebs_Object {
  EBS_VALUE_CLASS(vcr_Thread, ebs_Object);

 public:
  vcr_Thread() = default;

  int32_t idE = 0;
  int32_t poolSizeE = 0;
};

class vcr_ThreadPool : public ebs_Object {
  EBS_CLASS(vcr_ThreadPool, ebs_Object);

 public:
  vcr_ThreadPool() = default;

  void clear() override { threadsE.release(); }

 private:
  ert_TmplArr<vcr_Thread> threadsE;  // neither stored nor copied
};

}  // namespace pictor
