#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample server need.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkgconf clang libclang-rt-14-dev
  qt6-base-dev qt6-translations-l10n
  libsqlite3-dev unixodbc-dev unixodbc tdsodbc libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev
  fonts-wqy-zenhei xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
