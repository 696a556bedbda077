// Running statistics that the solver's components keep about their numerics, in named groups.
// They never influence a computation.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace optimization {

class Stat;

// A component derives its statistics from this class and holds each one as a member. The group
// owns none of its own: no component times its work, so no time distribution is made by name.
class StatGroup {
 public:
  explicit StatGroup(std::string name) : name_(std::move(name)) {}
  StatGroup(const StatGroup&) = delete;
  StatGroup& operator=(const StatGroup&) = delete;

  void Register(const Stat* stat) { stats_.push_back(stat); }

  // One line for each statistic that has samples, weightiest first; empty when none has.
  std::string Text() const;

 private:
  std::string name_;
  std::vector<const Stat*> stats_;
};

class Stat {
 public:
  // Registers with the group, and must live as long as that is used.
  Stat(std::string name, StatGroup* group);
  virtual ~Stat() = default;
  Stat(const Stat&) = delete;
  Stat& operator=(const Stat&) = delete;

  const std::string& name() const { return name_; }

  // A group lists its statistics by falling priority, then by falling sum.
  virtual int Priority() const { return 0; }
  virtual double Sum() const { return 0.0; }

  virtual std::string ValueText() const = 0;
  virtual bool WorthPrinting() const = 0;
  virtual void Reset() = 0;

 private:
  std::string name_;
};

class DistributionStat : public Stat {
 public:
  using Stat::Stat;

  // Whole counts come in through the same form: an int64 converts to the double it would be
  // added as, and a second overload would make an int argument ambiguous.
  void Add(double value);

  unsigned long long Num() const { return samples_.num; }
  double Min() const { return samples_.min; }
  double Max() const { return samples_.max; }
  double Average() const { return samples_.average; }
  double StdDeviation() const;

  double Sum() const override { return samples_.sum; }
  bool WorthPrinting() const override { return samples_.num != 0; }
  void Reset() override { samples_ = {}; }

 private:
  struct Summary {
    double sum = 0.0;
    double average = 0.0;
    double sum_squares_from_average = 0.0;
    double min = 0.0;
    double max = 0.0;
    int64_t num = 0;
  };
  Summary samples_;
};

// Fractions, printed as percentages.
class RatioDistribution : public DistributionStat {
 public:
  using DistributionStat::DistributionStat;
  std::string ValueText() const override;
};

class DoubleDistribution : public DistributionStat {
 public:
  using DistributionStat::DistributionStat;
  std::string ValueText() const override;
};

class IntegerDistribution : public DistributionStat {
 public:
  using DistributionStat::DistributionStat;
  std::string ValueText() const override;
};

// Durations in microseconds, given as samples: it starts no timer of its own.
class TimeDistribution : public DistributionStat {
 public:
  using DistributionStat::DistributionStat;
  int Priority() const override { return 100; }
  std::string ValueText() const override;
};

}  // namespace optimization
