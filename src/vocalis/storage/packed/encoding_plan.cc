#include "vocalis/storage/packed/encoding_plan.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

namespace speech::shrunk_array {
namespace {

// Counts by the bit length of a 32-bit value.
using Histogram = std::array<int64_t, 33>;

// The most that padding the tables to a word boundary can cost.
constexpr int kMaxPaddingBits = 63;

int64_t Total(const Histogram& histogram) {
  return std::accumulate(histogram.begin(), histogram.end(), int64_t{0});
}

Histogram Sum(Histogram a, const Histogram& b) {
  for (size_t width = 0; width < a.size(); ++width) a[width] += b[width];
  return a;
}

// The bits that tell `count` (at least 1) entries apart.
int IndexWidth(int64_t count) { return BitLength(count - 1); }

int64_t RoundUp(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

// Gives `plan` a sublex of the counted values: each field takes a quarter of them, the smallest
// first, and is as wide as its largest.
void AddSublex(const Histogram& values, EncodingPlan* plan) {
  const int64_t size = Total(values);
  plan->layout.raw_widths[kSublexProfile] = IndexWidth(size);
  int width = 1;
  int64_t fitting = values[0] + values[1];
  int64_t taken = 0;
  for (int field = 0; field < kSublexFields; ++field) {
    const int64_t entries = SublexFieldSize(size, field);
    taken += entries;
    while (fitting < taken) fitting += values[++width];
    plan->layout.sublex_widths[field] = width;
    plan->table_bits += width * entries;
  }
}

// The cheapest ways to hold the counted values in one to four direct profiles.
class DirectProfiles {
 public:
  DirectProfiles(const Histogram& counts, int width_min, int width_max) {
    int64_t narrower = 0;
    for (int width = width_min; width <= width_max; ++width) {
      narrower += counts[width];
      table_[0][width].cost = width * narrower;
    }
    for (int layer = 1; layer < kNumProfiles; ++layer) {
      for (int width = width_min; width <= width_max; ++width) {
        Cell best = {table_[layer - 1][width].cost, width};
        int64_t between = 0;
        for (int previous = width - 1; previous >= width_min; --previous) {
          between += counts[previous + 1];
          const int64_t cost = table_[layer - 1][previous].cost + width * between;
          if (cost < best.cost) best = {cost, previous};
        }
        table_[layer][width] = best;
      }
    }
  }

  // Gives `plan` the `count` direct profiles from `first` on that hold values of up to `widest`
  // bits.
  void Add(int first, int count, int widest, EncodingPlan* plan) const {
    plan->payload_bits += table_[count - 1][widest].cost;
    int width = widest;
    for (int layer = count - 1; layer >= 0; --layer) {
      plan->layout.raw_widths[first + layer] = width;
      width = table_[layer][width].previous_width;
    }
  }

 private:
  struct Cell {
    int64_t cost = 0;
    int previous_width = 0;
  };

  // By the number of profiles less one, then by the width of the widest.
  std::array<std::array<Cell, std::tuple_size_v<Histogram>>, kNumProfiles> table_ = {};
};

// A bounded search over the layouts that end in a sublex.
class TableSearch {
 public:
  explicit TableSearch(const ValueCensus& census)
      : census_(census),
        singles_(CountSingles(census)),
        direct_singles_(singles_, census.width_min, census.width_max) {
    // Lex tables are powers of two and at most three, so few ranks can be the end of one.
    Tail tail;
    for (int64_t rank = census.repeated.size();; --rank) {
      if (__builtin_popcountll(rank) <= kNumLexTables) tails_[rank] = tail;
      if (rank == 0) break;
      const auto& record = census.repeated[rank - 1];
      ++tail.distinct[BitLength(record.value)];
      tail.positions += record.count;
    }
  }

  // The best use of the profiles from `profile` on for the singles and the repeated values from
  // `rank` on, if it takes fewer than `bound` bits. Tables have at least 2^`min_exponent` entries.
  std::optional<EncodingPlan> Find(int profile, int min_exponent, int64_t rank,
                                   int64_t bound) const {
    Best best{bound, std::nullopt};
    if (profile == kSublexProfile) {
      best.Offer(SublexPlan(rank, singles_));
    } else {
      TryDirectProfiles(profile, min_exponent, rank, &best);
      TryLexTables(profile, min_exponent, rank, &best);
    }
    return best.plan;
  }

 private:
  // The repeated values from some rank on.
  struct Tail {
    Histogram distinct = {};
    int64_t positions = 0;
  };

  struct Best {
    void Offer(const EncodingPlan& candidate) {
      if (candidate.total_bits() >= bound) return;
      bound = candidate.total_bits();
      plan = candidate;
    }

    int64_t bound;
    std::optional<EncodingPlan> plan;
  };

  static Histogram CountSingles(const ValueCensus& census) {
    Histogram singles = {};
    for (const uint32_t value : census.singles) ++singles[BitLength(value)];
    return singles;
  }

  // A sublex of the repeated values from `rank` on and of `singles`.
  EncodingPlan SublexPlan(int64_t rank, const Histogram& singles) const {
    const Tail& tail = tails_.at(rank);
    EncodingPlan plan;
    AddSublex(Sum(tail.distinct, singles), &plan);
    plan.payload_bits = (tail.positions + Total(singles)) * plan.layout.raw_widths[kSublexProfile];
    return plan;
  }

  // All profiles but the last hold the narrow singles directly; the sublex takes the rest.
  void TryDirectProfiles(int profile, int min_exponent, int64_t rank, Best* best) const {
    const int64_t num_repeated = census_.repeated.size() - rank;
    Histogram wider_singles = {};
    for (int widest = census_.width_max; widest >= census_.width_min; --widest) {
      if (num_repeated + Total(wider_singles) >= int64_t{1} << min_exponent) {
        EncodingPlan plan = SublexPlan(rank, wider_singles);
        if (plan.payload_bits >= best->bound) break;
        direct_singles_.Add(profile, kSublexProfile - profile, widest, &plan);
        best->Offer(plan);
      }
      wider_singles[widest] = singles_[widest];
    }
  }

  // This profile indexes a table of the next most frequent values.
  void TryLexTables(int profile, int min_exponent, int64_t rank, Best* best) const {
    const int64_t num_repeated = census_.repeated.size() - rank;
    const int64_t num_distinct = num_repeated + census_.singles.size();
    const Tail& before = tails_.at(rank);
    for (int exponent = min_exponent;; ++exponent) {
      const int64_t entries = int64_t{1} << exponent;
      if (entries > num_repeated || 3 * entries >= 2 * num_distinct) break;

      const Tail& after = tails_.at(rank + entries);
      int entry_width = census_.width_max;
      while (before.distinct[entry_width] == after.distinct[entry_width]) --entry_width;
      const int64_t index_bits = exponent * (before.positions - after.positions);
      const int64_t table_bits = entries * entry_width;
      const int64_t bound = best->bound - index_bits - table_bits;
      if (bound <= 0) continue;

      if (auto plan = Find(profile + 1, exponent, rank + entries, bound)) {
        plan->layout.raw_widths[profile] = exponent;
        plan->layout.lex_widths[profile] = entry_width;
        ++plan->num_lex_tables;
        plan->payload_bits += index_bits;
        plan->table_bits += table_bits;
        best->Offer(*plan);
      }
    }
  }

  const ValueCensus& census_;
  const Histogram singles_;
  const DirectProfiles direct_singles_;
  std::map<int64_t, Tail> tails_;
};

EncodingPlan FourDirectProfiles(const ValueCensus& census) {
  Histogram positions = {};
  for (const uint32_t value : census.singles) ++positions[BitLength(value)];
  for (const auto& [value, count] : census.repeated) positions[BitLength(value)] += count;
  EncodingPlan plan;
  DirectProfiles(positions, census.width_min, census.width_max)
      .Add(0, kNumProfiles, census.width_max, &plan);
  return plan;
}

}  // namespace

ValueCensus::ValueCensus(std::vector<uint32_t> values) : positions(values.size()) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  width_min = BitLength(values.front());
  width_max = BitLength(values.back());
  for (auto run = values.begin(); run != values.end();) {
    const auto end = std::find_if(run, values.end(), [&](uint32_t v) { return v != *run; });
    if (end - run == 1) {
      singles.push_back(*run);
    } else {
      repeated.push_back({*run, end - run});
    }
    run = end;
  }
  std::stable_sort(repeated.begin(), repeated.end(),
                   [](const Repeated& a, const Repeated& b) { return a.count > b.count; });
}

EncodingPlan EncodingPlan::Plain(int64_t positions, int width) {
  EncodingPlan plan;
  plan.layout.raw_widths[kSublexProfile] = width;
  plan.payload_bits = positions * width;
  return plan;
}

int64_t PaddedCount(int64_t positions) {
  // Quarters 0 and 2 are counted back from their anchor, so they need all their codes, and the
  // first anchor word follows quarter 1. Only quarter 3 may stay partial.
  const int64_t in_last_block = (positions - 1) % kBlockSize + 1;
  if (in_last_block <= 2 * kQuarterSize) return RoundUp(positions, 2 * kQuarterSize);
  if (in_last_block <= 3 * kQuarterSize) return RoundUp(positions, kQuarterSize);
  return positions;
}

int64_t DirectoryBits(int64_t positions) {
  const int64_t num_blocks = RoundUp(positions, kBlockSize) / kBlockSize;
  return 64 * num_blocks + kProfileBits * PaddedCount(positions);
}

EncodingPlan ChooseEncoding(const ValueCensus& census, bool with_lex_tables) {
  EncodingPlan best = EncodingPlan::Plain(census.positions, census.width_max);
  const TableSearch search(census);
  if (auto dictionary = search.Find(kSublexProfile, 0, 0, best.total_bits())) best = *dictionary;

  int64_t bound = best.total_bits() - DirectoryBits(census.positions) - kMaxPaddingBits;
  const auto take_blocked = [&](const EncodingPlan& plan) {
    best = plan;
    best.layout.blocked = true;
    bound = plan.total_bits();
  };
  if (const auto direct = FourDirectProfiles(census); direct.total_bits() < bound) {
    take_blocked(direct);
  }
  if (with_lex_tables) {
    if (const auto tables = search.Find(0, 0, 0, bound)) take_blocked(*tables);
  }
  return best;
}

}  // namespace speech::shrunk_array
