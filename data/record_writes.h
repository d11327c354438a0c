#pragma once
// Writes many small records into a file, each as a write of its own, fast,
// and never past the end of the file.
//
// A record's bytes are copied into the file by the kernel in one piece, so a
// process killed at any moment leaves each record as it was or wholly
// written (a record whose bytes straddle a page boundary can still be cut
// between the two pages, as with pwrite(2)). Many records go in one system
// call: the file is mapped (MAP_SHARED) and the records are copied into the
// mapping with process_vm_writev(2) on the program itself, one segment per
// record; the kernel never splits a segment and, unlike a store into the
// mapping from user space, is not stopped in the middle of one. A segment
// that lies beyond the end of the file (which another program shortened)
// fails with EFAULT instead of lengthening the file or raising SIGBUS.
// Where the call or the mapping is not available, each record is written
// with pwrite(2) after a check of the file's length.

#include <cstddef>
#include <span>

#include "data/file_access.h"

namespace orbitrant {

// The number of records written whole, from the first; when fewer than
// asked, errno tells why the next one was not written (ENXIO: it no longer
// lies wholly inside the file).
std::size_t writeRecordsInPlace(int fd, std::span<const RecordWrite> records);

}  // namespace orbitrant
