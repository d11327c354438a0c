#pragma once
// Something the store did on its own, without being asked, that the operator
// must be told of: on the menu's message line and in the nightly log.

#include <string>

namespace orbitrant {

enum class NoticeKind {
    regenRebuilt,      // ZORVELIX.DAT rebuilt for a changed number of planet slots
    recordsRepaired,   // records left half written by a killed run completed or put back
    journalLeft,       // a record journal not used, or not used up, left for the operator
};

struct StoreNotice {
    NoticeKind kind;
    std::string text;  // one line, as the screen and the log show it
};

}  // namespace orbitrant
