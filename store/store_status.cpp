/*
 * Turns a store status into a fixed one-line English text through a single switch, with an empty
 * text for success.
 */
#include "store/store_status.h"

namespace orbitrant {

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view describe(StoreStatus status) {
    switch (status) {
    case StoreStatus::done:
        return "";
    case StoreStatus::planetFileMissing:
        return "TWPLAN.DAT not found.";
    case StoreStatus::planetFileUnreadable:
        return "Cannot open TWPLAN.DAT.";
    case StoreStatus::planetFileReadOnly:
        return "TWPLAN.DAT is read-only.";
    case StoreStatus::regenFileNotReady:
        return "Cannot prepare ZORVELIX.DAT.";
    case StoreStatus::busy:
        return "The game files are busy; try again.";
    case StoreStatus::lockFailed:
        return "Cannot lock TWPLAN.DAT.";
    case StoreStatus::slotGone:
        return "A slot is no longer in TWPLAN.DAT.";
    case StoreStatus::readFailed:
        return "Could not read the data files.";
    case StoreStatus::writeFailed:
        return "Could not write the data files.";
    case StoreStatus::planetFileReplaced:
        return "TWPLAN.DAT is no longer the file written.";
    }
    // Reached by a value that is none of the enumerators; without a default label, compilers can
    // warn of a status left out.
    return "";
}

}  // namespace orbitrant
