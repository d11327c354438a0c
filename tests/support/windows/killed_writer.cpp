// A Windows program for the end-to-end tests under wine that journals a
// change of TWPLAN.DAT as Orbitrant's Windows build does, and is killed in
// the middle of the record's write:
//   killed-writer.exe OFFSET CUT AFTER
// in the game folder (the current directory): the bytes of the file AFTER
// are to go to TWPLAN.DAT at OFFSET; the journal of that write is made and
// synced, the first CUT bytes are written, and the program ends at once
// with status 9, as a kill there leaves it (the journal stays).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/windows/file_access.h"
#include "platform/windows/wide_text.h"
#include "store/record_journal.h"

using namespace orbitrant;

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: killed-writer.exe OFFSET CUT AFTER\n", stderr);
        return 2;
    }
    const std::int64_t offset = std::wcstoll(argv[1], nullptr, 10);
    const std::size_t cut = std::wcstoul(argv[2], nullptr, 10);
    std::ifstream afterFile(argv[3], std::ios::binary);
    const std::vector<std::uint8_t> after((std::istreambuf_iterator<char>(afterFile)), std::istreambuf_iterator<char>());
    wchar_t folder[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
    if (after.empty() || cut > after.size() || length == 0 || length >= MAX_PATH) {
        std::fputs("killed-writer: bad arguments\n", stderr);
        return 2;
    }
    WindowsFileAccess access(utf8FromWide(std::wstring_view(folder, length)));
    const FileResult<FileHandle> opened = access.open("TWPLAN.DAT", OpenMode::readWrite);
    const FileHandle planets = opened ? *opened : kNoFile;
    std::vector<std::uint8_t> before(after.size());
    if (planets == kNoFile || !readFully(access, planets, before.data(), before.size(), offset)) {
        std::fputs("killed-writer: cannot read TWPLAN.DAT\n", stderr);
        return 1;
    }
    const JournalFiles files{planets, "TWPLAN.DAT", kNoFile, ""};
    RecordJournal journal(access);
    journal.add(JournalTarget::planetFile, offset, before.data(), after.data(), after.size());
    if (!journal.commit(files) || !writeFully(access, planets, after.data(), cut, offset)) {
        std::fputs("killed-writer: cannot journal or write the record\n", stderr);
        return 1;
    }
    ::TerminateProcess(::GetCurrentProcess(), 9);
    return 9;
}
