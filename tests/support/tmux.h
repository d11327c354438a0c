#pragma once
// Drives a program in a detached tmux session of 80x25, as an operator would:
// keys in with send-keys, the screen out with capture-pane.

#include <string>
#include <utility>
#include <vector>

namespace orbitrant {

class TmuxSession {
public:
    // Starts `command` (run by /bin/sh in `directory`) in a new session with
    // the given TERM and LANG. The session stays after the command ends, so
    // its last screen can still be read.
    TmuxSession(const std::string& command, const std::string& directory, const std::string& term = "xterm-256color",
                const std::string& lang = "C.UTF-8", int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names ("Escape", "F1", "Enter", "C-c") or literal text.
    void sendKeys(const std::string& keys);
    void sendText(const std::string& text);
    // The 25 rows of the pane as text (UTF-8).
    std::vector<std::string> screen() const;
    std::string screenText() const;  // rows joined with '\n'
    // The pane with its colours (capture-pane -e).
    std::string screenWithEscapes() const;
    // Waits (polling) until the screen holds `text`; false after the timeout.
    bool waitFor(const std::string& text, int timeoutMs = 5000) const;
    bool waitForGone(const std::string& text, int timeoutMs = 5000) const;
    int cursorColumn() const;  // 1-based
    int cursorRow() const;     // 1-based
    // Waits (polling) until the cursor stands at (column, row); false after
    // the timeout. tmux may have drawn a redraw's cells before it reads the
    // cursor's move that ends the redraw, so a cursor read once just after
    // the screen matched can still be the one of the redraw's last cell.
    bool waitForCursor(int column, int row, int timeoutMs = 5000) const;
    // The cursor, once the screen and the cursor are the same in two readings
    // a little apart (column, row), for a position to compare with later.
    std::pair<int, int> settledCursor(int timeoutMs = 5000) const;
    void resize(int columns, int rows);
    // The session, as tmux -t names it.
    std::string target() const { return name_; }
    // Runs `tmux <arguments>` on this session's server and returns its output.
    std::string tmux(const std::string& arguments) const;

private:
    std::string socket_;
    std::string name_;
    std::string config_;
};

// Quotes `text` for /bin/sh.
std::string shellQuote(const std::string& text);
// Runs a command line with /bin/sh and returns its standard output.
std::string runCommand(const std::string& commandLine, int* status = nullptr);

}  // namespace orbitrant
