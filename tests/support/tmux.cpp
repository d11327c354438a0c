/*
 * Runs a program in a detached tmux session and drives it from outside: send-keys types,
 * capture-pane and display-message read back the screen and the cursor. Each step is one tmux
 * command line that runCommand gives to a shell, addressed to the session's own server by its
 * socket name. The program draws at its own pace, so a test sends keys, polls with one of the
 * waiting methods, and then reads the screen.
 */
#include "support/tmux.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orbitrant {

namespace {

// Together with the process id it makes socket names unique, within one test program and between
// several running at once.
int sessionNumber = 0;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// A quote cannot stand inside single quotes, so each one closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string runCommand(const std::string& commandLine, int* status) {
    std::string output;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        if (status) *status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int result = pclose(pipe);
    // The status is the exit code, or -1 when the command did not exit normally, as for a shell
    // that could not be started.
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, const std::string& term,
                         const std::string& lang, int columns, int rows) {
    // socket_, name_ and config_ must all be set before the first tmux() call, which builds its
    // command line from them.
    socket_ = "orbitrant-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessionNumber);
    name_ = "t" + std::to_string(sessionNumber);
    // remain-on-exit keeps the pane (and its last screen and exit status)
    // after the program ends.
    const std::string inner = "cd " + shellQuote(directory) + " && export TERM=" + shellQuote(term) +
                              " LANG=" + shellQuote(lang) + " LC_ALL=" + shellQuote(lang) + " && " + command;
    // The configuration keeps the pane (its last screen and the program's
    // exit status) after the program ends, and gives the program all rows.
    config_ = "/tmp/" + socket_ + ".conf";
    if (FILE* file = std::fopen(config_.c_str(), "w")) {
        std::fputs("set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n", file);
        std::fclose(file);
    }
    // Quoted twice because two shells read it: the one of popen takes off the outer quotes, the
    // one tmux starts takes off the inner.
    tmux("new-session -d -s " + name_ + " -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shellQuote("/bin/sh -c " + shellQuote(inner)));
}

TmuxSession::~TmuxSession() {
    // The server is this session's own, so ending it ends the program too and touches no other
    // tmux.
    tmux("kill-server");
    std::remove(config_.c_str());
}

// Errors and the exit status are dropped: a command that fails shows just as missing output.
std::string TmuxSession::tmux(const std::string& arguments) const {
    return runCommand("env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color tmux -u -L " + socket_ + " -f " +
                      config_ + " " + arguments + " 2>/dev/null");
}

// Not quoted, so that the shell splits several key names: "Down Enter" is two keys.
void TmuxSession::sendKeys(const std::string& keys) { tmux("send-keys -t " + name_ + " " + keys); }

// With -l the text is typed as it is, even if it spells a key name; -- lets it begin with a dash.
void TmuxSession::sendText(const std::string& text) { tmux("send-keys -t " + name_ + " -l -- " + shellQuote(text)); }

std::vector<std::string> TmuxSession::screen() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p -t " + name_));
    std::string row;
    while (std::getline(in, row)) rows.push_back(row);
    return rows;
}

std::string TmuxSession::screenText() const { return tmux("capture-pane -p -t " + name_); }

std::string TmuxSession::screenWithEscapes() const { return tmux("capture-pane -p -e -t " + name_); }

// Looks at least once, even with a timeout of 0. The count covers the sleeps alone, so the tmux
// calls add to the real time: 100 gives five looks, at 0, 25, 50, 75 and 100.
bool TmuxSession::waitFor(const std::string& text, int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 25) {
        if (screenText().find(text) != std::string::npos) return true;
        sleepMs(25);
    }
    return false;
}

bool TmuxSession::waitForGone(const std::string& text, int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 25) {
        if (screenText().find(text) == std::string::npos) return true;
        sleepMs(25);
    }
    return false;
}

// tmux counts columns and rows from 0, the tests from 1. std::stoi throws when tmux prints no
// number, so the session must be there.
int TmuxSession::cursorColumn() const {
    return std::stoi(tmux("display-message -p -t " + name_ + " '#{cursor_x}'")) + 1;
}

int TmuxSession::cursorRow() const { return std::stoi(tmux("display-message -p -t " + name_ + " '#{cursor_y}'")) + 1; }

bool TmuxSession::waitForCursor(int column, int row, int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 25) {
        if (cursorColumn() == column && cursorRow() == row) return true;
        sleepMs(25);
    }
    return false;
}

// The cursor counts as settled when two looks 50 ms apart find the same screen and the same
// position. At the timeout the last position read is returned, with no sign that things were still
// moving.
std::pair<int, int> TmuxSession::settledCursor(int timeoutMs) const {
    std::string screen = screenText();
    std::pair<int, int> cursor{cursorColumn(), cursorRow()};
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        sleepMs(50);
        const std::string nowScreen = screenText();
        const std::pair<int, int> now{cursorColumn(), cursorRow()};
        if (nowScreen == screen && now == cursor) break;
        screen = nowScreen;
        cursor = now;
    }
    return cursor;
}

void TmuxSession::resize(int columns, int rows) {
    tmux("resize-window -t " + name_ + " -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

}  // namespace orbitrant
