#pragma once
// Runs one test of this program again in a child process whose console is a
// pseudo console (CreatePseudoConsole): a console of a given size with no
// window, as the tests, whose own standard streams are pipes, have none.
// The child's console output is read and kept; keys can be sent as a
// terminal sends them.
//
//   TEST(Suite, Name) {
//       if (inPseudoConsoleChild()) { ...the test's body, on the console...; return; }
//       EXPECT_EQ(runInPseudoConsole(80, 25).status, 0);
//   }

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace orbitrant {

inline constexpr const wchar_t* kPseudoConsoleChild = L"ORBITRANT_PSEUDO_CONSOLE_CHILD";

// True in the child that runInPseudoConsole() started; there the console
// is made the standard input and output (wine hands the child its parent's
// standard handles). The error output, and the test's own output, stay the
// parent's where they were (under wine), so a failure is seen.
inline bool inPseudoConsoleChild() {
    if (::GetEnvironmentVariableW(kPseudoConsoleChild, nullptr, 0) == 0) return false;
    const auto open = [](const wchar_t* name) {
        return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    };
    ::SetStdHandle(STD_INPUT_HANDLE, open(L"CONIN$"));
    ::SetStdHandle(STD_OUTPUT_HANDLE, open(L"CONOUT$"));
    return true;
}

struct PseudoConsoleRun {
    bool started = false;  // false: the system has no pseudo consoles
    DWORD status = 0;
    std::string output;    // what the child wrote on its console, as terminal output
};

// Runs the current test in a child on a pseudo console of `columns` x
// `rows`; `typed`, when given, is sent to the console as a terminal's input
// once the console has shown `typeWhenShown` (within 30 seconds).
inline PseudoConsoleRun runInPseudoConsole(SHORT columns, SHORT rows, const std::string& typed = "",
                                           const std::string& typeWhenShown = "") {
    using Create = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
    using Close = void(WINAPI*)(void*);
    PseudoConsoleRun run;
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(::GetProcAddress(kernel, "CreatePseudoConsole")));
    const auto close = reinterpret_cast<Close>(reinterpret_cast<void*>(::GetProcAddress(kernel, "ClosePseudoConsole")));
    if (create == nullptr || close == nullptr) return run;

    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!::CreatePipe(&inputRead, &inputWrite, nullptr, 0) || !::CreatePipe(&outputRead, &outputWrite, nullptr, 0)) {
        return run;
    }
    void* console = nullptr;
    if (FAILED(create(COORD{columns, rows}, inputRead, outputWrite, 0, &console))) return run;
    ::CloseHandle(inputRead);
    ::CloseHandle(outputWrite);

    // The console's output is read all along, or the child would block.
    std::mutex outputLock;
    std::thread reader([&] {
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(outputRead, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            const std::lock_guard<std::mutex> lock(outputLock);
            run.output.append(buffer, count);
        }
    });

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attributes(size, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    constexpr DWORD_PTR kPseudoConsoleAttribute = 22 | PROC_THREAD_ATTRIBUTE_INPUT;  // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
    ::InitializeProcThreadAttributeList(list, 1, 0, &size);
    ::UpdateProcThreadAttribute(list, 0, kPseudoConsoleAttribute, console, sizeof console, nullptr, nullptr);

    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::wstring commandLine = std::wstring(L"\"") + self + L"\" --gtest_filter=" +
                               std::wstring(name.begin(), name.end());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    // The child runs the one test whole: not a shard of ctest's.
    const auto takeVariable = [](const wchar_t* name) {
        wchar_t value[64] = L"";
        const DWORD length = ::GetEnvironmentVariableW(name, value, 64);
        ::SetEnvironmentVariableW(name, nullptr);
        return length > 0 && length < 64 ? std::wstring(value) : std::wstring();
    };
    const std::wstring totalShards = takeVariable(L"GTEST_TOTAL_SHARDS");
    const std::wstring shardIndex = takeVariable(L"GTEST_SHARD_INDEX");
    ::SetEnvironmentVariableW(kPseudoConsoleChild, L"1");
    const BOOL created = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE,
                                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                                          &process);
    ::SetEnvironmentVariableW(kPseudoConsoleChild, nullptr);
    if (!totalShards.empty()) ::SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", totalShards.c_str());
    if (!shardIndex.empty()) ::SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", shardIndex.c_str());
    if (created) {
        run.started = true;
        if (!typed.empty()) {
            for (int waited = 0; waited < 30000; waited += 20) {
                {
                    const std::lock_guard<std::mutex> lock(outputLock);
                    if (run.output.find(typeWhenShown) != std::string::npos) break;
                }
                if (::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
            }
            DWORD written = 0;
            ::WriteFile(inputWrite, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr);
        }
        if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, 999);
            ::WaitForSingleObject(process.hProcess, INFINITE);
        }
        ::GetExitCodeProcess(process.hProcess, &run.status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::DeleteProcThreadAttributeList(list);
    ::CloseHandle(inputWrite);
    close(console);  // ends the output, so the reader ends
    reader.join();
    ::CloseHandle(outputRead);
    return run;
}

}  // namespace orbitrant
