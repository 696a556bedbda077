// The base library's hot kernels against the standard library's nearest equivalents.
#include <locale.h>

#include <atomic>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/fast_log.h"
#include "base/hash.h"
#include "base/numbers.h"
#include "base/once.h"
#include "base/rune.h"
#include "base/split.h"
#include "bench/support/ratio.h"

namespace {

constexpr int kCount = 1000000;

// Resource and feature names, as the string-keyed maps see them: 4 to 40 bytes.
std::vector<std::string> Keys() {
  std::minstd_rand random(7);
  std::vector<std::string> keys(kCount);
  for (std::string& key : keys) {
    key.resize(4 + random() % 37);
    for (char& c : key) c = static_cast<char>('a' + random() % 26);
  }
  return keys;
}

void BenchmarkHash() {
  const std::vector<std::string> keys = Keys();
  const double ours = bench::Seconds([&] {
    for (const std::string& key : keys) bench::KeepAlive(base::HashString32(key));
  });
  const double theirs = bench::Seconds([&] {
    for (const std::string& key : keys) bench::KeepAlive(std::hash<std::string>()(key));
  });
  bench::PrintRatio("HashString32 / std::hash, keys of 4 to 40 bytes", ours, theirs, "<= 3");
}

void BenchmarkFastLog() {
  std::minstd_rand random(11);
  std::uniform_real_distribution<double> exponents(-30, 30);
  std::vector<double> powers(kCount);
  std::vector<double> numbers(kCount);
  for (int i = 0; i < kCount; ++i) {
    powers[i] = exponents(random);
    numbers[i] = std::exp2(powers[i]);
  }
  double sum = 0;
  const double fast_log = bench::Seconds([&] {
    for (const double x : numbers) sum += base::FastLog2(x);
  });
  const double log = bench::Seconds([&] {
    for (const double x : numbers) sum += std::log2(x);
  });
  const double fast_exp = bench::Seconds([&] {
    for (const double y : powers) sum += base::FastExp2(y);
  });
  const double exp = bench::Seconds([&] {
    for (const double y : powers) sum += std::exp2(y);
  });
  bench::KeepAlive(sum);
  bench::PrintRatio("FastLog2 / std::log2", fast_log, log, "<= 1");
  bench::PrintRatio("FastExp2 / std::exp2", fast_exp, exp, "<= 1");
}

void BenchmarkNumbers() {
  std::minstd_rand random(13);
  std::vector<std::string> integers(kCount);
  std::vector<std::string> decimals(kCount);
  for (int i = 0; i < kCount; ++i) {
    const auto value = static_cast<int32_t>(random()) - (1 << 30);
    integers[i] = std::to_string(value);
    decimals[i] = std::to_string(value / 1000.0);
  }
  int32_t integer;
  double decimal;
  const double ours_int = bench::Seconds([&] {
    for (const std::string& text : integers) bench::KeepAlive(base::ParseInt32(text, &integer));
  });
  const double strtol = bench::Seconds([&] {
    for (const std::string& text : integers) bench::KeepAlive(std::strtol(text.c_str(), 0, 10));
  });
  const double ours_double = bench::Seconds([&] {
    for (const std::string& text : decimals) bench::KeepAlive(base::ParseDouble(text, &decimal));
  });
  const double strtod = bench::Seconds([&] {
    for (const std::string& text : decimals) bench::KeepAlive(std::strtod(text.c_str(), 0));
  });
  char buffer[base::kDecimalBufferSize];
  const double ours_print = bench::Seconds([&] {
    for (int32_t value = -kCount / 2; value < kCount / 2; ++value) {
      bench::KeepAlive(base::Int32ToDecimal(value * 4099, buffer));
    }
  });
  const double snprintf = bench::Seconds([&] {
    for (int32_t value = -kCount / 2; value < kCount / 2; ++value) {
      bench::KeepAlive(std::snprintf(buffer, sizeof buffer, "%d", value * 4099));
    }
  });
  bench::PrintRatio("ParseInt32 / strtol", ours_int, strtol, "<= 1.5");
  bench::PrintRatio("ParseDouble / strtod", ours_double, strtod, "<= 1.5");
  bench::PrintRatio("Int32ToDecimal / snprintf", ours_print, snprintf, "<= 0.5");
}

void BenchmarkText() {
  // Mixed scripts, one to four bytes a rune.
  std::string text;
  while (text.size() < 8 * kCount) text += "word, слово, 単語, \U0001F600; ";
  size_t runes = 0;
  const double utf = bench::Seconds([&] { runes = utflen(text.c_str()); });
  // The C library's decoder, which validates as much.
  const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  const locale_t previous = uselocale(utf8);
  const double mbrtowc = bench::Seconds([&] {
    std::mbstate_t state{};
    wchar_t rune;
    for (const char* at = text.c_str(); *at != '\0'; ++runes) {
      at += std::mbrtowc(&rune, at, MB_LEN_MAX, &state);
    }
  });
  uselocale(previous);
  freelocale(utf8);
  bench::KeepAlive(runes);

  std::vector<std::string> pieces;
  const double split = bench::Seconds([&] {
    pieces.clear();
    base::SplitSkippingEmpty(text, ", ;", &pieces);
  });
  const double by_hand = bench::Seconds([&] {
    pieces.clear();
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find_first_of(", ;", start), text.size());
      if (end > start) pieces.emplace_back(text, start, end - start);
      start = end + 1;
    }
  });
  bench::PrintRatio("utflen / a loop of mbrtowc", utf, mbrtowc, "<= 1");
  bench::PrintRatio("SplitSkippingEmpty / a loop of find_first_of", split, by_hand, "<= 1.5");
}

// A lazily built object's cost once it exists, against a plain load of a ready flag.
void BenchmarkOnce() {
  base::OnceWord word;
  int builds = 0;
  const double once = bench::Seconds([&] {
    for (int i = 0; i < 10 * kCount; ++i) {
      base::OnceInit(&word, [&] { ++builds; });
      bench::KeepAlive(builds);
    }
  });
  std::atomic<bool> ready = true;
  const double load = bench::Seconds([&] {
    for (int i = 0; i < 10 * kCount; ++i) {
      if (!ready.load(std::memory_order_acquire)) ++builds;
      bench::KeepAlive(builds);
    }
  });
  bench::PrintRatio("OnceInit when done / an acquiring load", once, load, "<= 3");
}

}  // namespace

int main() {
  BenchmarkHash();
  BenchmarkFastLog();
  BenchmarkNumbers();
  BenchmarkText();
  BenchmarkOnce();
}
