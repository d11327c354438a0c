#!/bin/sh
# Runs a Windows program under wine, quietly, in a wine prefix of its own:
#   cmake/wine-run.sh program.exe [argument...]
# The cross build's CMAKE_CROSSCOMPILING_EMULATOR (cmake/mingw-w64.cmake), so
# that ctest runs the test executables through it. The program's exit status
# is this script's.
#
# The prefix is $ORBITRANT_WINEPREFIX, else $WINEPREFIX, else one per account
# under $TMPDIR (or /tmp); it takes about 700 MB. A new prefix is set up once
# (wineboot, 10 to 20 s) before the first program runs in it, under a lock, so
# that tests started at once do not set it up twice; otherwise the first
# programs print wine's setup noise and take seconds longer. The server stays
# up $ORBITRANT_WINESERVER_SECONDS (20) seconds after its last program.
set -eu

persist=${ORBITRANT_WINESERVER_SECONDS:-20}
prefix=${ORBITRANT_WINEPREFIX:-${WINEPREFIX:-${TMPDIR:-/tmp}/orbitrant-wine-$(id -u)}}
WINEPREFIX=$prefix
# No debugging channels; no offer to install Mono or Gecko (none is needed,
# and there may be no display to ask on).
WINEDEBUG=-all
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ $# -eq 0 ]; then
  echo "usage: $0 program.exe [argument...]" >&2
  exit 2
fi
if ! command -v wine >/dev/null 2>&1; then
  echo "$0: wine is not installed (apt-get install wine wine64)" >&2
  exit 127
fi

# The wine server and wine's own background processes (services, device
# drivers) are started here, with no terminal or pipe of the caller's: a
# process that holds the caller's output open keeps ctest (or a pipe's reader)
# waiting seconds after the program has ended. The server stays up for a
# while after its last program, so that tests run one after another find it
# ready (a cold start costs about 3 s).
mkdir -p "$prefix"
(
  flock 9
  # Nothing started here keeps the lock's descriptor (9>&-): the server
  # would hold the lock for as long as it runs.
  started=no
  if wineserver -p"$persist" </dev/null >/dev/null 2>&1 9>&-; then
    started=yes
  fi
  # A prefix that wine has set up before (its registry is there) is used as
  # it is.
  if [ ! -f "$prefix/.orbitrant-ready" ] && [ ! -f "$prefix/system.reg" ]; then
    wine wineboot -i </dev/null >/dev/null 2>&1 9>&-
    : >"$prefix/.orbitrant-ready"
  elif [ "$started" = yes ]; then
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

exec wine "$@"
