#pragma once
// Where the lines of an unattended run go, and whether they carry the time.

#include "console/plain_platform.h"

namespace orbitrant {

// True when the error output is the systemd journal: JOURNAL_STREAM names its
// device and inode ("DEVICE:INODE", in decimal), and they are those of
// descriptor 2. The journal stamps each line with the time itself.
bool errorOutputIsTheJournal();

// The stamp for the plain lines of this run.
PlainPlatform::Stamp nightlyLogStamp();

}  // namespace orbitrant
