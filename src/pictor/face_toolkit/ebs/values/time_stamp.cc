#include "pictor/face_toolkit/ebs/values/time_stamp.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ert/clock.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Where a part stands in the text form. What a short line lacks is empty.
struct Column {
  int32_t position;
  int32_t length;

  ert_String text(const ert_String& line) const { return line.subString(position, length); }
  int number(const ert_String& line) const { return std::atoi(text(line).c_str()); }
};

constexpr Column kMonth{4, 3};
constexpr Column kDay{8, 2};
constexpr Column kHours{11, 2};
constexpr Column kMinutes{14, 2};
constexpr Column kSeconds{17, 2};
constexpr Column kMilliseconds{20, 3};
constexpr Column kDaylightSaving{24, 3};
constexpr Column kYear{28, 4};

constexpr int32_t kYearPositionInCtime = 20;

}  // namespace

const ebs_ClassId& ebs_Time::classId() { return ebs_classId("ebs_Time"); }

double ebs_Time::now() {
  int64_t seconds = 0;
  int32_t microseconds = 0;
  ert_getTime(&seconds, &microseconds);
  return static_cast<double>(seconds) + microseconds / 1e6;
}

// The whole seconds are taken as 32 unsigned bits. A time outside them, where that conversion would
// be undefined, gives the nearest limit: times before 1970 show the epoch. The milliseconds stay
// below 1000 also where the product rounds up to it.
ert_String ebs_Time::toString() const {
  const auto wholeSeconds = base::SaturatingCast<uint32_t>(secondsE);
  const uint32_t milliseconds =
      std::min(base::SaturatingCast<uint32_t>((secondsE - wholeSeconds) * 1000), 999u);
  const auto moment = static_cast<time_t>(wholeSeconds);
  char date[26];
  tm local{};
  if (!ctime_r(&moment, date) || !localtime_r(&moment, &local)) {
    return {"time expression '%i seconds' cannot be converted to a date", wholeSeconds};
  }
  return {"%.19s.%03u +%1ih %s", date, milliseconds, local.tm_isdst > 0,
          date + kYearPositionInCtime};
}

ebs_Time& ebs_Time::time(const char* text) {
  constexpr const char* kTime = "ebs_Time& ebs_Time::time( const char* timeA )";
  const ert_String line = text;
  const auto* month = std::find(std::begin(kMonths), std::end(kMonths), kMonth.text(line));
  if (month == std::end(kMonths)) throw ert_Error("%s: could not parse month of '%s'", kTime, line);
  const ert_String daylightSaving = kDaylightSaving.text(line);
  if (daylightSaving != "+0h" && daylightSaving != "+1h") {
    throw ert_Error("%s: could not parse daylight savings time indicator of '%s'", kTime, line);
  }

  tm local{};
  local.tm_year = kYear.number(line) - 1900;
  local.tm_mon = static_cast<int>(month - kMonths);
  local.tm_mday = kDay.number(line);
  local.tm_hour = kHours.number(line);
  local.tm_min = kMinutes.number(line);
  local.tm_sec = kSeconds.number(line);
  local.tm_isdst = daylightSaving == "+1h";
  secondsE = static_cast<double>(mktime(&local)) + kMilliseconds.number(line) / 1000.0;
  return *this;
}

void ebs_Time::write(esm_OutStream& out) const {
  if (out.isText()) {
    out.writeChars(toString());
  } else {
    out << secondsE;
  }
}

void ebs_Time::read(esm_InStream& in) {
  if (!in.isText()) {
    in >> secondsE;
    return;
  }
  ebs_String line;
  in.skipWhiteSpace();
  line.readLine(in);
  time(line.c_str());
}

}  // namespace pictor
