#include "pictor/face_toolkit/ebs/arrays/sorting.h"

#include <functional>

#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

// A stretch of values with the indices that travel with them, if any.
template <class T, class Precedes>
class HeapSorter {
 public:
  HeapSorter(T* values, int32_t* indices) : valuesE(values), indicesE(indices) {}

  void sort(int64_t last) {
    for (int64_t root = last / 2; root >= 0; --root) siftDown(entry(root), root, last);
    for (; last >= 1; --last) {
      const Entry displaced = entry(last);
      store(last, entry(0));
      siftDown(displaced, 0, last - 1);
    }
  }

 private:
  struct Entry {
    T value;
    int32_t index;
  };

  Entry entry(int64_t position) const {
    return {valuesE[position], indicesE ? indicesE[position] : 0};
  }

  void store(int64_t position, Entry entry) {
    valuesE[position] = entry.value;
    if (indicesE) indicesE[position] = entry.index;
  }

  void siftDown(Entry sifted, int64_t hole, int64_t last) {
    const Precedes precedes;
    for (int64_t child = 2 * hole + 1; child <= last; child = 2 * hole + 1) {
      if (child < last && precedes(valuesE[child], valuesE[child + 1])) ++child;
      if (!precedes(sifted.value, valuesE[child])) break;
      store(hole, entry(child));
      hole = child;
    }
    store(hole, sifted);
  }

  T* valuesE;
  int32_t* indicesE;
};

template <class Precedes, class T>
void heapSort(const char* name, ert_TmplArr<T>& values, ert_TmplArr<int32_t>* indices,
              int32_t first, int32_t last) {
  if (first >= last) return;
  const auto rangeError = [&](const char* problem) {
    return ert_RangeError("void %s( ert_TmplArr<Type>& arrA, %sint32 index1A, int32 index2A ): %s",
                          name, indices ? "ert_TmplArr<IndexType>& indexArrA, " : "", problem);
  };
  if (first < 0 || last >= values.size()) throw rangeError("index invalid or out of range");
  if (indices && indices->size() != values.size()) {
    throw rangeError("arrA and indexArrA are different size");
  }
  HeapSorter<T, Precedes>(values.data() + first, indices ? indices->data() + first : nullptr)
      .sort(last - first);
}

}  // namespace

template <class T>
void ebs_heapSortAscend(ert_TmplArr<T>& values, int32_t first, int32_t last) {
  heapSort<std::less<T>>("ebs_heapSortAscend", values, nullptr, first, last);
}

template <class T>
void ebs_heapSortDescend(ert_TmplArr<T>& values, int32_t first, int32_t last) {
  heapSort<std::greater<T>>("ebs_heapSortDescend", values, nullptr, first, last);
}

template <class T>
void ebs_heapSortAscend(ert_TmplArr<T>& values, ert_TmplArr<int32_t>& indices, int32_t first,
                        int32_t last) {
  heapSort<std::less<T>>("ebs_heapSortAscend", values, &indices, first, last);
}

template <class T>
void ebs_heapSortDescend(ert_TmplArr<T>& values, ert_TmplArr<int32_t>& indices, int32_t first,
                         int32_t last) {
  heapSort<std::greater<T>>("ebs_heapSortDescend", values, &indices, first, last);
}

#define INSTANTIATE_SORTS(T)                                                                  \
  template void ebs_heapSortAscend(ert_TmplArr<T>&, int32_t, int32_t);                        \
  template void ebs_heapSortDescend(ert_TmplArr<T>&, int32_t, int32_t);                       \
  template void ebs_heapSortAscend(ert_TmplArr<T>&, ert_TmplArr<int32_t>&, int32_t, int32_t); \
  template void ebs_heapSortDescend(ert_TmplArr<T>&, ert_TmplArr<int32_t>&, int32_t, int32_t)

INSTANTIATE_SORTS(float);
INSTANTIATE_SORTS(int32_t);

}  // namespace pictor
