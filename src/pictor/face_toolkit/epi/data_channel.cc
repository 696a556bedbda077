#include "pictor/face_toolkit/epi/data_channel.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(epi_DataChannel);

void epi_DataChannel::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeStored, &Self::readStored);
  s.afterAssign([](Self& self, const Self& source) { self.copyStored(source); });
}

void epi_DataChannel::clear() {
  capacityE = 0;
  storedE.clear();
  suppressCopyE = false;
}

void epi_DataChannel::maxBufferSize(int32_t capacity) {
  if (capacity < 0) {
    throw ert_Error("void epi_DataChannel::maxBufferSize( int32 sizeA ): sizeA = %i < 0", capacity);
  }
  if (capacity == capacityE) return;
  storedE.clear();
  capacityE = capacity;
}

epi_CommonDCR epi_DataChannel::operator[](int32_t index) const {
  if (index < 0 || index >= bufferSize()) {
    throw ert_RangeError(
        "epi_CommonDCR epi_DataChannel::operator[]( int32 indexA ) const: indexA = '%i' is out of "
        "range [0,%i]",
        index, bufferSize() - 1);
  }
  return storedE[index];
}

void epi_DataChannel::inProcess() const {
  if (isFull()) return;  // the carrier is dropped
  epi_CommonDCR& incoming = inputDCR();
  if (suppressCopyE) {
    storedE.push_back(incoming);
    // The channel keeps no second reference of its own to the items.
    incoming.clear();
  } else {
    storedE.emplace_back().copy(incoming);
  }
}

void epi_DataChannel::outProcess() const {
  outputE.approved(false);
  if (storedE.empty()) return;
  outputE = storedE.front();
  outputE.approved(true);
  storedE.pop_front();
}

// Copies are stored under this channel's rules, as deep copies. The module fields are already
// the source's by now, so a carrier the source stored without approval is stored here too, rather
// than dropped under this channel's old setting. A channel assigned to itself keeps what it holds,
// which emptying it first would lose.
void epi_DataChannel::copyStored(const epi_DataChannel& source) {
  if (this == &source) return;
  clear();
  capacityE = source.capacityE;
  for (const epi_CommonDCR& carrier : source.storedE) in(carrier);
}

void epi_DataChannel::writeStored(esm_OutStream& out) const {
  out.field("max buffer size = ", capacityE);
  out.field("buffer size =     ", bufferSize());
  out.field("suppress copy =   ", suppressCopyE);
  for (const epi_CommonDCR& carrier : storedE) carrier.write(out);
}

// Carriers beyond the capacity are dropped as `in` drops them.
void epi_DataChannel::readStored(esm_InStream& stream) {
  int32_t capacity = 0;
  stream.field("max buffer size =", capacity);
  stream.label("buffer size =");
  // A channel never writes a negative count: a stream that holds one is damaged, and is refused
  // rather than read as a channel that stores nothing.
  const int32_t count = stream.readCount();
  stream.field("suppress copy =", suppressCopyE);
  maxBufferSize(capacity);
  for (int32_t i = 0; i < count; ++i) in(stream.value<epi_CommonDCR>());
}

}  // namespace pictor
