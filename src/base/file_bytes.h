// Opening data files, and taking their bytes into memory that the process owns.
//
// Data files are read rather than mapped: a mapped page whose part of the file another program cuts
// away faults when it is touched, and that ends the process, whether during the load or at any read
// after it. Bytes read into the process's own memory stay as they were read, whatever happens to
// the file afterwards, and a file cut while it is being read is a short read.
//
// The price: the bytes are the process's own memory, of the file's size, for as long as they are
// kept, where the pages of a mapping belonged to the system's file cache, came in only as they were
// touched and could be dropped again; and reading a whole file takes about three times as long as
// touching every page of a mapping of it (0.5 ms against 0.15 ms a megabyte, from the file cache
// of the development machine).
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// Opens `path` for reading, without waiting: a FIFO that no program writes to opens at once and
// reads as empty, where a plain open would wait for a writer for ever and hang the load that wants
// the file. Reads wait for data as usual while a writer has the FIFO open. The descriptor, or -1.
int OpenForReading(const char* path);

// Reads `size` bytes at `offset` of the open file `descriptor` into `destination`, in as many reads
// as it takes, and returns how many it got: fewer if the file ends first (it was cut after its size
// was taken) or a read fails.
size_t ReadAt(int descriptor, uint64_t offset, void* destination, size_t size);

}  // namespace base
