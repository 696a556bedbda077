// A module that buffers carriers first in, first out: each `in` stores the incoming carrier unless
// the buffer is full, each `out` hands on the oldest stored one.
#pragma once

#include <cstdint>
#include <deque>

#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class epi_DataChannel : public epi_Module {
  EBS_CLASS(epi_DataChannel, epi_Module);

 public:
  epi_DataChannel() = default;

  // Capacity 0, nothing stored, copies made.
  void clear() override;

  // The carrier that `out` hands on, which is not the one that `in` fills.
  epi_CommonDCR& commonDCR() const override { return outputE; }

  void inProcess() const override;
  void outProcess() const override;

  // Whether a carrier is stored.
  bool approved() const override { return !storedE.empty(); }
  epi_DataFlowType dataFlowType() const override { return epi_DATA_CONTAINER; }

  int32_t maxBufferSize() const { return capacityE; }
  int32_t bufferSize() const { return static_cast<int32_t>(storedE.size()); }
  bool isFull() const { return bufferSize() == maxBufferSize(); }
  bool isEmpty() const { return storedE.empty(); }

  // A new capacity drops the stored carriers; the current one keeps them. Throws below 0.
  void maxBufferSize(int32_t capacity);

  // Forgets the stored carriers, and their items with them: a ring whose slots kept them until
  // reused would merge them into the deep copy of a later carrier, which would then come out
  // holding items of one that had been cleared away.
  void clearBuffer() { storedE.clear(); }

  // The stored carrier at the index, 0 for the oldest, sharing its items; an ert_RangeError for
  // an index that reaches none.
  epi_CommonDCR operator[](int32_t index) const;

  // Store incoming carriers by sharing their items instead of deep-copying them.
  bool suppressCopyE = false;

 private:
  void copyStored(const epi_DataChannel& source);
  void writeStored(esm_OutStream& out) const;
  void readStored(esm_InStream& in);

  int32_t capacityE = 0;
  // The stored carriers, oldest first, in a queue of at most capacityE rather than a ring of
  // capacityE + 1 slots: a carrier that `out` hands on gives up its slot's items at once either
  // way, nothing outside sees the slots themselves, and each new carrier is copied into a fresh
  // one (see clearBuffer).
  mutable std::deque<epi_CommonDCR> storedE;
  mutable epi_CommonDCR outputE;
};

}  // namespace pictor
