// The cost of reading packed arrays, against reading the same values from a plain vector.
#include <random>
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/storage/packed/shrunk_array.h"

namespace {

constexpr uint32_t kCount = 1 << 22;

template <typename Get>
double SecondsToRead(const std::vector<uint32_t>& indices, Get get) {
  return bench::Seconds([&] {
    uint64_t sum = 0;
    for (const uint32_t index : indices) sum += get(index);
    bench::KeepAlive(sum);
  });
}

template <typename Draw>
void Measure(const std::string& name, const std::vector<uint32_t>& indices, Draw draw) {
  std::vector<uint32_t> values(kCount);
  for (uint32_t& value : values) value = draw();
  speech::ShrunkArray array;
  speech::ShrunkArray::Build(&array, values.data(), values.size());
  speech::ShrunkArray::Reader reader;
  reader.Init(array);
  bench::PrintRatio("random Get / vector, " + name,
                    SecondsToRead(indices, [&](uint32_t i) { return reader.Get(i); }),
                    SecondsToRead(indices, [&](uint32_t i) { return values[i]; }), "<= 10");
}

}  // namespace

int main() {
  std::mt19937 random(1);
  std::vector<uint32_t> indices(kCount);
  for (uint32_t& index : indices) index = random() % kCount;
  Measure("plain", indices, [&] { return random() % (1 << 24); });
  Measure("dictionary", indices, [&] { return random() % 200 * 1000003; });
  Measure("blocked", indices, [&] { return random() % (1 << random() % 24); });
}
