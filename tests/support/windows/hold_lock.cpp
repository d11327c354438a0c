// A second Windows program that holds a lock on a game file, for the
// end-to-end tests under wine:
//   hold-lock.exe FILE SECONDS
// opens FILE with every kind of sharing, as the game and Orbitrant do, locks
// all of it exclusively (LockFileEx, to the end and beyond), says "locked" on
// its output, holds the lock for SECONDS and ends (which gives it back).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: hold-lock.exe FILE SECONDS\n", stderr);
        return 2;
    }
    HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold-lock: cannot open the file (error %lu)\n", ::GetLastError());
        return 1;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
        std::fprintf(stderr, "hold-lock: cannot lock the file (error %lu)\n", ::GetLastError());
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000));
    return 0;
}
