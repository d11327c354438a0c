// The one place where the POSIX side's errno values become failures: each
// errno value the file access meets becomes a kind, its reason is worded as
// on every system, and the failure names its file and keeps the code.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/posix/system_failure.h"
#include "platform/system_reason.h"

using namespace orbitrant;

namespace {

TEST(PosixErrors, BecomeKindsWithTheTextsOfEverySystem) {
    const struct {
        int error;
        FailureKind kind;
        const char* reason;
    } cases[] = {
        {ENOENT, FailureKind::notFound, "No such file or directory"},
        {EEXIST, FailureKind::exists, "File exists"},
        {EBUSY, FailureKind::busy, "Device or resource busy"},
        {ETXTBSY, FailureKind::busy, "Device or resource busy"},
        {EISDIR, FailureKind::isDirectory, "Is a directory"},
        {ENOTDIR, FailureKind::notDirectory, "Not a directory"},
        {ENOSPC, FailureKind::noSpace, "No space left on device"},
        {EIO, FailureKind::io, "Input/output error"},
        {EACCES, FailureKind::permission, "Permission denied"},
        {EPERM, FailureKind::notPermitted, "Operation not permitted"},
        {EROFS, FailureKind::readOnly, "Read-only file system"},
        {ELOOP, FailureKind::loop, "Too many levels of symbolic links"},
        {ENOTSUP, FailureKind::notSupported, "Operation not supported"},
        {EINTR, FailureKind::interrupted, "Interrupted system call"},
        {ENAMETOOLONG, FailureKind::nameTooLong, "File name too long"},
        // No kind of their own: the C library's words.
        {EDQUOT, FailureKind::other, "Disk quota exceeded"},
        {ENOLCK, FailureKind::other, "No locks available"},
        {EMFILE, FailureKind::other, "Too many open files"},
        {ENXIO, FailureKind::other, "No such device or address"},
        {EINVAL, FailureKind::other, "Invalid argument"},
    };
    for (const auto& c : cases) {
        const FileFailure failure = failureOfErrno(c.error, "TWPLAN.DAT");
        EXPECT_EQ(failure.kind, c.kind) << c.error;
        EXPECT_EQ(failure.code, c.error);
        EXPECT_EQ(failure.file, "TWPLAN.DAT");
        EXPECT_EQ(systemReason(failure), c.reason) << c.error;
    }
    // What errno holds when the failure is made.
    errno = ENOSPC;
    const FileFailure last = lastFailure("KESTRUM.RPT");
    EXPECT_EQ(last.kind, FailureKind::noSpace);
    EXPECT_EQ(last.code, ENOSPC);
    EXPECT_EQ(last.file, "KESTRUM.RPT");
}

}  // namespace
