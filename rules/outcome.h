#pragma once
// What became of an operation that the operator started, the same for every
// operation.

namespace orbitrant {

enum class Outcome {
    done,         // it did what it set out to do
    nothingToDo,  // there was nothing to work on: no free slot, no wanderer to edit
    failed,       // it could not: a file could not be used, read or written
    busy,         // the game files stayed locked by another program; nothing was changed
};

}  // namespace orbitrant
