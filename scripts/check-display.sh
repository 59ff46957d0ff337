#!/usr/bin/env bash
# Exits 0 when the X display named by DISPLAY takes this user's windows;
# otherwise says why and what to do, and exits 1. The tool's windows use X11;
# a Wayland desktop provides it through Xwayland, which sets DISPLAY too.
# Needs xdpyinfo (Debian package x11-utils) to try the display.
set -euo pipefail

no_display() {
  {
    echo "No usable display: $1"
    echo "The tool opens windows, so it needs a desktop. Start this from a terminal of your"
    echo "desktop session (DISPLAY is set there, e.g. to :0), or log in with X forwarding"
    echo "(ssh -X) and start it from that shell."
  } >&2
  exit 1
}

display=${DISPLAY:-}
if [ -z "$display" ]; then
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    no_display "DISPLAY is not set (WAYLAND_DISPLAY alone is not enough: the windows need Xwayland)."
  fi
  no_display "DISPLAY is not set."
fi
if ! command -v xdpyinfo >/dev/null 2>&1; then
  no_display "xdpyinfo (Debian package x11-utils) is missing, so DISPLAY=$display cannot be tried."
fi
# A display behind a silent network peer would keep xdpyinfo waiting.
if ! timeout 10 xdpyinfo >/dev/null 2>&1; then
  no_display "DISPLAY=$display reaches no X server that lets this user in."
fi
