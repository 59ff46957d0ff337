#!/usr/bin/env bash
# scripts/install-deps.sh as its users meet it: a user without root and without
# sudo is told what is missing and the one command to run as root; root (or sudo)
# installs quietly, and a failing apt-get shows the end of its log.
#   test_install_deps.sh SOURCE_DIR
# The missing packages are names no Debian release has, given through the
# script's QUILLAN_PACKAGES. Where the script would install, apt-get (and sudo)
# are stand-ins written below that record how they were called, so that the
# test never changes the machine. As root the non-root cases run as uid 65534.
set -uo pipefail
src=${1:?usage: test_install_deps.sh SOURCE_DIR}
# shellcheck source=tests/scripts/case_report.sh
. "$(dirname "$0")/case_report.sh"

# Run by root, the user cases run as uid 65534, which must reach the copy of the
# script: so it goes under /tmp, as TMPDIR may be a directory of root's alone.
base=${TMPDIR:-/tmp}
[ "$(id -u)" -ne 0 ] || base=/tmp
work=$(mktemp -d "$base/quillan-deps-test-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
chmod 755 "$work"
install -m 755 "$src/scripts/install-deps.sh" "$work/install-deps.sh"
tmp="$work/tmp"
mkdir -m 1777 "$tmp"
record="$work/record"

# The commands the script may use, and no sudo and no apt-get of the machine.
mkdir "$work/bin"
for tool in bash env dpkg-query grep id mktemp tail sed rm; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done

# Stand-ins: apt-get chatters like apt (numbered lines) and exits as $APT_MODE
# says; sudo runs its command as the same user. Both record how they were called.
mkdir "$work/standins"
cat >"$work/standins/apt-get" <<EOF
#!$(command -v bash)
echo "apt-get \$* [DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}]" >>"$record"
for i in \$(seq 1 30); do echo "\$1 progress \$i"; done
echo "\$1 warning" >&2
case "\${APT_MODE:-ok}:\$1" in
  fail-update:update|fail-install:install) echo "E: \$1 failed" >&2; exit 100 ;;
esac
exit 0
EOF
cat >"$work/standins/sudo" <<EOF
#!$(command -v bash)
echo "sudo \$*" >>"$record"
exec "\$@"
EOF
ln -s "$(command -v seq)" "$work/standins/seq"
chmod 755 "$work/standins/apt-get" "$work/standins/sudo"
# apt-get without sudo.
mkdir "$work/apt-only"
ln -s "$work/standins/apt-get" "$work/apt-only/apt-get"
ln -s "$work/standins/seq" "$work/apt-only/seq"

if [ "$(id -u)" -eq 0 ]; then
  as_user=("$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups --)
else
  as_user=()
fi

out="$work/out"
err="$work/err"

# run WHO PACKAGES [PATH-EXTRA] [APT_MODE]: runs the script in a clean environment.
run() {
  local who=$1 packages=$2 extra=${3:-} mode=${4:-ok}
  local path="$work/bin"
  [ -z "$extra" ] || path="$extra:$path"
  rm -f -- "$record" "$tmp"/*
  : >"$record"
  chmod 666 "$record"
  local runner=()
  [ "$who" = root ] || runner=("${as_user[@]}")
  (cd "$tmp" && env -i PATH="$path" HOME="$tmp" TMPDIR="$tmp" QUILLAN_PACKAGES="$packages" APT_MODE="$mode" \
    "${runner[@]}" "$(command -v bash)" "$work/install-deps.sh") >"$out" 2>"$err"
  rc=$?
}

# expect NAME RC STDOUT STDERR RECORD LEFT: compares everything the run left.
expect() {
  local name=$1 want_rc=$2 want_out=$3 want_err=$4 want_record=$5 want_left=$6
  local problems=""
  [ "$rc" = "$want_rc" ] || problems+="exit code $rc, expected $want_rc"$'\n'
  [ "$(cat "$out")" = "$want_out" ] || problems+="stdout:"$'\n'"$(cat "$out")"$'\n'"expected:"$'\n'"$want_out"$'\n'
  [ "$(cat "$err")" = "$want_err" ] || problems+="stderr:"$'\n'"$(cat "$err")"$'\n'"expected:"$'\n'"$want_err"$'\n'
  [ "$(cat "$record")" = "$want_record" ] ||
    problems+="calls:"$'\n'"$(cat "$record")"$'\n'"expected:"$'\n'"$want_record"$'\n'
  local left
  left=$(cd "$tmp" && ls -A)
  [ "$left" = "$want_left" ] || problems+="left in TMPDIR: '$left', expected '$want_left'"$'\n'
  verdict "$name" "$problems"
}

by_hand() {
  printf '%s\n' "To install them yourself, run this one command as root:" \
    "    apt-get update && apt-get install -y --no-install-recommends $1" "then start this command again."
}

no_root_text="$(printf '%s\n' "Missing Debian packages: quillan-absent-a quillan-absent-b" \
  "Installing them needs root, and this user is not root and has no sudo.")
$(by_hand "quillan-absent-a quillan-absent-b")"

# --- Without root ---------------------------------------------------------
run user "bash coreutils" "$work/standins"
expect "user, everything installed: silent" 0 "" "" "" ""

run user "" "$work/standins"
expect "user, empty list: silent" 0 "" "" "" ""

run user "bash quillan-absent-a coreutils quillan-absent-b"
expect "user without sudo, two missing: names them and the root command" 1 "" "$no_root_text" "" ""

run user "quillan-absent-a quillan-absent-b bash" "$work/apt-only"
expect "user without sudo, apt-get on PATH: not tried" 1 "" "$no_root_text" "" ""

run user "bash quillan-absent-a" "$work/standins"
expect "user with sudo: installs through it, quietly" 0 "Installing Debian packages: quillan-absent-a" "" \
  "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
apt-get update -q [DEBIAN_FRONTEND=noninteractive]
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 quillan-absent-a
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 quillan-absent-a [DEBIAN_FRONTEND=noninteractive]" ""

for bad in "bash;id" "Bash" "-y" "bash\$(id)"; do
  run user "coreutils $bad" "$work/standins"
  expect "not a package name: $bad" 2 "" "install-deps: '$bad' is not a Debian package name" "" ""
done

# --- As root ----------------------------------------------------------------
if [ "$(id -u)" -eq 0 ]; then
  run root "bash coreutils" "$work/apt-only"
  expect "root, everything installed: apt-get not called" 0 "" "" "" ""

  run root "quillan-absent-a bash" "$work/apt-only"
  expect "root, one missing: apt's output goes to a log that is removed" 0 \
    "Installing Debian packages: quillan-absent-a" "" \
    "apt-get update -q [DEBIAN_FRONTEND=noninteractive]
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 quillan-absent-a [DEBIAN_FRONTEND=noninteractive]" ""

  # A failing step: the end of its log, the command by hand, and nothing tried after it.
  for step in install update; do
    run root "quillan-absent-a" "$work/apt-only" "fail-$step"
    log=$(cd "$tmp" && ls -A)
    calls="apt-get update -q [DEBIAN_FRONTEND=noninteractive]"
    if [ "$step" = install ]; then
      calls+="
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 quillan-absent-a [DEBIAN_FRONTEND=noninteractive]"
    fi
    tail_text=$(for i in $(seq 13 30); do echo "    $step progress $i"; done
      echo "    $step warning"
      echo "    E: $step failed")
    expect "root, apt-get $step fails: its last lines and the command" 1 \
      "Installing Debian packages: quillan-absent-a" \
      "apt-get failed; the last lines of its log $tmp/$log:
$tail_text
$(by_hand quillan-absent-a)" "$calls" "$log"
    # The kept log holds everything apt said, from the update's first line on.
    lines=$( (cat "$tmp/$log" 2>/dev/null || true) | wc -l)
    first=$( (cat "$tmp/$log" 2>/dev/null || true) | head -1)
    want_lines=$([ "$step" = install ] && echo 63 || echo 32)
    problems=""
    [[ "$log" == quillan-apt-*.log ]] || problems+="log named '$log'"$'\n'
    [ "$first" = "update progress 1" ] || problems+="first line '$first'"$'\n'
    [ "$lines" -eq "$want_lines" ] || problems+="$lines lines, expected $want_lines"$'\n'
    verdict "root, apt-get $step fails: the whole log is kept" "$problems"
  done
else
  for name in "root, everything installed" "root, one missing" "root, apt-get install fails" \
    "root, apt-get update fails"; do
    skip "$name (needs root)"
  done
fi

summary
