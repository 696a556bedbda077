// A point in time, as records store it.
#pragma once

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/ert/ert_string.h"

namespace pictor {

class ebs_Time {
 public:
  // The current time.
  ebs_Time() : secondsE(now()) {}
  explicit ebs_Time(double seconds) : secondsE(seconds) {}

  static const ebs_ClassId& classId();

  // Seconds since 1970-01-01 00:00:00 UTC.
  static double now();
  double time() const { return secondsE; }

  // The local time to the millisecond, with the hours of daylight saving and a line feed:
  // "Thu Jan  1 00:00:00.250 +0h 1970\n".
  ert_String toString() const;

  // Sets the time from that form; throws for an unknown month or daylight-saving mark.
  ebs_Time& time(const char* text);

  // Text has that line, binary a double.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

 private:
  double secondsE;
};

}  // namespace pictor
