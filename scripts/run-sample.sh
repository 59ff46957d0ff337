#!/usr/bin/env bash
# Tries the tool on a sample ERP server: checks that there is a display for its
# windows, installs what is missing, builds, makes a sample server and a Wine
# prefix with the served edition registered in a temporary directory, prints
# what to type and press in each window, and starts the tool. The temporary
# directory is removed when the tool ends.
set -euo pipefail
cd "$(dirname "$0")/.."

# The display first: without one the tool could not open its first window, and
# everything below would be done for nothing. Trying a display that is named
# takes xdpyinfo, which the install step brings when it is not there yet.
display_checked=0
if [ -z "${DISPLAY:-}" ] || command -v xdpyinfo >/dev/null 2>&1; then
  bash scripts/check-display.sh
  display_checked=1
fi
bash scripts/install-deps.sh
if [ "$display_checked" -eq 0 ]; then bash scripts/check-display.sh; fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillan quillan-sample-server

work="$(mktemp -d -t quillan-sample-XXXXXX)"
trap 'rm -rf -- "$work"' EXIT
# A closed terminal or Ctrl-C ends the script through its EXIT trap as well.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
server="$work/server"
prefix="$work/wine"

password=""
if [ -t 0 ]; then
  IFS= read -r -s -p "SA password for the sample server (Enter for a random one): " password
  echo
fi
echo
if [ -n "$password" ]; then
  printf '%s\n' "$password" |
    build/tools/quillan-sample-server --password-stdin --wine-prefix "$prefix" "$server"
  password_hint="the password you just typed"
else
  made="$(build/tools/quillan-sample-server --generate-password --wine-prefix "$prefix" "$server")"
  printf '%s\n' "$made"
  password_hint="$(sed -n 's/^login: SA, password: \(.*\) (generated)$/\1/p' <<<"$made")"
  if [ -z "$password_hint" ]; then
    echo "run-sample: the sample-server program printed no generated password" >&2
    exit 1
  fi
fi

cat <<EOF

The windows speak Simplified Chinese. Window by window:
  1. Welcome window (欢迎使用KorvelERP-Quillan): press "下一步" (next).
  2. Login window:
       服务器 (server) box:    $server
       SA密码 (password) box:  $password_hint
     then click the "帐套" (account set) list: the tool logs in and chooses
     [001]演示商贸公司, and "会计年度" (fiscal year) shows 2024. Press "确定" (OK).
  3. Main window: press ">>" to move every document type into the list
     "已选单据" (chosen), then "检测" (check) in the toolbar. The result window
     lists the document types whose counters are wrong; close it with "确定".
  4. Press "修复" (repair). In the backup window tick "已确认做好数据(ZXSYSTEM库)备份"
     (the backup is made) and press "确定". Close the result window and the
     message after it with "确定".
  5. Press "检测" once more: "所选单据检测没有错误！" (no errors). "退出" (exit),
     then "确定", ends the tool.

EOF

WINEPREFIX="$prefix" build/app/quillan
