#!/usr/bin/env bash
# One command: install what is needed, build the program (not the tests), and start Mervolite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh mervolite-program
# Qt WebEngine refuses to run its sandbox as root; only then is it switched off.
SANDBOX_OFF=""
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; SANDBOX_OFF="QTWEBENGINE_DISABLE_SANDBOX=1 "; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Mervolite is built (build/bin/mervolite), but there is no display to show it on." >&2
  echo "Run it on a desktop session, or under a virtual display:  ${SANDBOX_OFF}xvfb-run -a build/bin/mervolite" >&2
  exit 1
fi
exec build/bin/mervolite
