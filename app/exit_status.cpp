#include "app/exit_status.h"

int exitStatusOf(MoveOutcome outcome) {
    switch (outcome) {
    case MoveOutcome::done:
        return exit_status::done;
    case MoveOutcome::failed:
        return exit_status::failed;
    case MoveOutcome::busy:
        return exit_status::busy;
    }
    return exit_status::failed;
}
