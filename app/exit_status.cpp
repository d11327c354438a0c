#include "app/exit_status.h"

int exitStatusOf(MoveOutcome outcome) {
    switch (outcome) {
    case MoveOutcome::done:
        return kExitDone;
    case MoveOutcome::failed:
        return kExitFailed;
    case MoveOutcome::busy:
        return kExitBusy;
    }
    return kExitFailed;
}
