#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the sample server
# need, with apt-get: as root, or through sudo for another user. When all of
# them are there it only checks and says nothing.
#
# apt's own output goes to a log; it is removed when the install works, and its
# last lines are shown when it fails. Without root and without sudo the script
# names the missing packages and the one command to run as root, and exits 1.
#
#   QUILLAN_PACKAGES="pkg ..."   check (and install) these packages instead of
#                                the project's list, e.g. to try this script
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkgconf clang libclang-rt-14-dev
  qt6-base-dev qt6-translations-l10n
  libsqlite3-dev unixodbc-dev unixodbc tdsodbc libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev
  fonts-wqy-zenhei xvfb xauth x11-utils desktop-file-utils
)
if [ -n "${QUILLAN_PACKAGES+set}" ]; then
  read -r -a packages <<<"$QUILLAN_PACKAGES"
fi
for p in "${packages[@]}"; do
  if ! [[ "$p" =~ ^[a-z0-9][a-z0-9.+-]+(:[a-z0-9-]+)?$ ]]; then
    echo "install-deps: '$p' is not a Debian package name" >&2
    exit 2
  fi
done

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: dpkg-query is missing, so this is no Debian system; install the" >&2
  echo "counterparts of these Debian packages by hand: ${packages[*]}" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

by_hand="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
tell_by_hand() {
  echo "To install them yourself, run this one command as root:" >&2
  echo "    $by_hand" >&2
  echo "then start this command again." >&2
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Installing them needs root, and this user is not root and has no sudo." >&2
  tell_by_hand
  exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/quillan-apt-XXXXXX.log")
# apt-get update has no lock time-out of its own: while another apt (the
# machine's daily update, say) holds the package lists, try again for up to
# five minutes.
update_lists() {
  local tries=0 mark
  while :; do
    mark=0
    while IFS= read -r _; do mark=$((mark + 1)); done <"$log"
    "${as_root[@]}" apt-get update -q >>"$log" 2>&1 && return 0
    tail -n +"$((mark + 1))" -- "$log" | grep -q 'Could not get lock' || return 1
    tries=$((tries + 1))
    [ "$tries" -lt 30 ] || return 1
    sleep 10
  done
}
echo "Installing Debian packages: ${missing[*]}"
if update_lists &&
  "${as_root[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 \
    "${missing[@]}" >>"$log" 2>&1; then
  rm -f -- "$log"
  exit 0
fi
echo "apt-get failed; the last lines of its log $log:" >&2
tail -n 20 -- "$log" | sed 's/^/    /' >&2
tell_by_hand
exit 1
