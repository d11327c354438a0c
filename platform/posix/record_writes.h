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
// fails (EFAULT) instead of lengthening the file or raising SIGBUS.
// Where the call is refused (a seccomp filter, a container) or absent, the
// records go into the mapping through a pipe instead: their bytes are written
// into it and read out with readv(2), one segment per record (a copy beyond
// the end of the file fails as well). That copy can be stopped by a kill
// inside a page, so the store journals every record it writes that way
// (FileAccess::recordWriteCuts). Only where the file cannot be mapped at all
// is each record written with pwrite(2) after a check of the file's length.
//
// A record cut in two by a kill is mended from the record
// journal (store/record_journal.h), which the store writes first.

#include <cstddef>
#include <span>
#include <string>

#include "platform/file_access.h"

namespace orbitrant {

// How the records reach the mapping.
enum class RecordCopy {
    processMemory,  // process_vm_writev(2), falling back to the pipe where refused
    pipe,           // always through a pipe: the fallback, chosen by tests
};

// The records written whole, from the first; when fewer than asked, why the
// next one was not written, a failure of `name` (the file's): FailureKind::
// pastEnd when it no longer lies wholly inside the file, else the system's
// reason (no space for a hole in a sparse file on a full file system, an I/O
// error, ...). `copy` is the way the records reach the mapping; it becomes
// `pipe` when the system refuses process_vm_writev(2), for the rest of the
// run.
RecordsWritten writeRecordsInPlace(int fd, const std::string& name, std::span<const RecordWrite> records,
                                   RecordCopy& copy);

// `copy`, or the pipe when the system refuses process_vm_writev(2) (asked
// once, with a copy of one byte within the program). The pipe's copy into
// the mapping can be stopped by a kill at a fault inside a page (a page that
// writeback write-protected meanwhile, one reclaimed and read back), so a
// record written that way can be cut at any byte, and the record journal
// must hold every one; process_vm_writev pins the pages before it copies, and
// stops only between two.
RecordCopy availableRecordCopy(RecordCopy copy);

}  // namespace orbitrant
