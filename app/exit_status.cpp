/*
 * Turns the outcome of an unattended move into the process exit status; having nothing to do
 * counts as success.
 */
#include "app/exit_status.h"

namespace orbitrant {

int exitStatusOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
    case Outcome::nothingToDo:
        return exit_status::done;
    case Outcome::failed:
        return exit_status::failed;
    case Outcome::busy:
        return exit_status::busy;
    }
    return exit_status::failed;
}

}  // namespace orbitrant
