#!/usr/bin/env bash
# Tries the tool on a sample ERP server: installs what is missing, builds, makes
# a sample server and a Wine prefix with the served edition registered in a
# temporary directory, says what to type at the login, and starts the tool.
# The temporary directory is removed when the tool ends.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillan quillan-sample-server

work="$(mktemp -d -t quillan-sample-XXXXXX)"
trap 'rm -rf -- "$work"' EXIT
server="$work/server"
prefix="$work/wine"

password=""
if [ -t 0 ]; then
  read -r -s -p "SA password for the sample server (Enter for a random one): " password
  echo
fi
generated=0
if [ -z "$password" ]; then
  password="$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)"
  generated=1
fi

printf '%s\n' "$password" | build/tools/quillan-sample-server --password-stdin --wine-prefix "$prefix" "$server"

echo
echo "At the login window type:"
echo "  服务器 (server):   $server"
if [ "$generated" -eq 1 ]; then
  echo "  密码 (password):   $password"
else
  echo "  密码 (password):   the password you just typed"
fi
echo "Then choose account [001] and year 2024, move the document types into the chosen list"
echo "and press 检测 (check): it reports the sample's mismatched counters; 修复 (repair) clears them."
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set); run this script from a desktop session, or e.g. under xvfb-run." >&2
  exit 1
fi

WINEPREFIX="$prefix" build/app/quillan
