#include "pictor/lp/control/stats.h"

#include <algorithm>
#include <cmath>

#include "base/strings.h"

namespace optimization {
namespace {

using base::FormatToString;

std::string TimeText(double microseconds) {
  const double seconds = microseconds * 1e-6;
  // The margin makes a time that rounds up to a whole unit print in that unit.
  const double rounded_up = 1.001 * seconds;
  if (rounded_up >= 3600) return FormatToString("%.2fh", seconds / 3600);
  if (rounded_up >= 60) return FormatToString("%.2fm", seconds / 60);
  if (rounded_up >= 1) return FormatToString("%.2fs", seconds);
  if (rounded_up >= 1e-3) return FormatToString("%.2fms", 1e3 * seconds);
  if (rounded_up >= 1e-6) return FormatToString("%.2fus", 1e6 * seconds);
  return FormatToString("%.2fns", 1e9 * seconds);
}

bool PrintsBefore(const Stat* a, const Stat* b) {
  if (a->Priority() != b->Priority()) return a->Priority() > b->Priority();
  if (a->Sum() != b->Sum()) return a->Sum() > b->Sum();
  return a->name() < b->name();
}

}  // namespace

std::string StatGroup::Text() const {
  std::vector<const Stat*> shown;
  size_t name_width = 0;
  for (const Stat* stat : stats_) {
    if (!stat->WorthPrinting()) continue;
    shown.push_back(stat);
    name_width = std::max(name_width, stat->name().size());
  }
  if (shown.empty()) return "";
  std::sort(shown.begin(), shown.end(), PrintsBefore);

  std::string text = name_ + " {\n";
  for (const Stat* stat : shown) {
    const std::string padding(name_width - stat->name().size(), ' ');
    base::StrAppend(&text, "  ", stat->name(), padding, " : ", stat->ValueText());
  }
  return text + "}\n";
}

Stat::Stat(std::string name, StatGroup* group) : name_(std::move(name)) { group->Register(this); }

void DistributionStat::Add(double value) {
  Summary& s = samples_;
  // The first sample is taken as it is: its spread is 0 even for an infinite value, whose
  // distance from the empty average would make it NaN.
  if (s.num == 0) {
    s.sum = s.average = s.min = s.max = value;
    s.num = 1;
    return;
  }
  s.min = std::min(s.min, value);
  s.max = std::max(s.max, value);
  s.sum += value;
  ++s.num;
  const double average = s.sum / s.num;
  s.sum_squares_from_average += (value - s.average) * (value - average);
  s.average = average;
}

double DistributionStat::StdDeviation() const {
  return samples_.num == 0 ? 0.0 : std::sqrt(samples_.sum_squares_from_average / samples_.num);
}

std::string RatioDistribution::ValueText() const {
  return FormatToString("%8llu [%7.2lf%%, %7.2lf%%] %7.2lf%% %7.2lf%%\n", Num(), 100 * Min(),
                        100 * Max(), 100 * Average(), 100 * StdDeviation());
}

std::string DoubleDistribution::ValueText() const {
  return FormatToString("%8llu [%8.1e, %8.1e] %8.1e %8.1e\n", Num(), Min(), Max(), Average(),
                        StdDeviation());
}

std::string IntegerDistribution::ValueText() const {
  return FormatToString("%8llu [%8.lf, %8.lf] %8.2lf %8.2lf %8.lf\n", Num(), Min(), Max(),
                        Average(), StdDeviation(), Sum());
}

std::string TimeDistribution::ValueText() const {
  return FormatToString("%8llu [%8s, %8s] %8s %8s %8s\n", Num(), TimeText(Min()).c_str(),
                        TimeText(Max()).c_str(), TimeText(Average()).c_str(),
                        TimeText(StdDeviation()).c_str(), TimeText(Sum()).c_str());
}

}  // namespace optimization
