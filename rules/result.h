#pragma once
// How an operation that the operator started went, the same for every
// operation: its outcome and the reason that the operator is told.

#include <string>
#include <utility>
#include <vector>

namespace orbitrant {

enum class Outcome {
    done,         // it did what it set out to do
    nothingToDo,  // there was nothing to work on: no free slot, no wanderer to edit
    failed,       // it could not: a file could not be used, read or written
    busy,         // the game files stayed locked by another program; nothing was changed
};

struct Result {
    Outcome outcome = Outcome::done;
    // What a screen shows of the reason, a line each ("Cannot open
    // TWPLAN.DAT: Permission denied."); empty when there is nothing to say.
    std::vector<std::string> lines;
    // The same reason as one line of the error output, without the
    // program's name ("TWPLAN.DAT: Permission denied; no wanderer was
    // moved"); empty when there is nothing to say.
    std::string problem;

    bool isDone() const { return outcome == Outcome::done; }
    // The first line a screen shows, or an empty one.
    std::string firstLine() const { return lines.empty() ? std::string() : lines.front(); }

    static Result ok() { return {}; }
    static Result with(Outcome outcome, std::vector<std::string> lines, std::string problem = {}) {
        return Result{outcome, std::move(lines), std::move(problem)};
    }
};

}  // namespace orbitrant
