# shellcheck shell=bash
# Sourced by the script tests: one line per case and the closing count.
passed=0
failed=0
skipped=0

# verdict NAME PROBLEMS: the case passed when PROBLEMS is empty.
verdict() {
  if [ -z "$2" ]; then
    echo "ok - $1"
    passed=$((passed + 1))
  else
    echo "FAIL - $1"
    printf '%s\n' "$2" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
}

skip() {
  echo "skipped - $1"
  skipped=$((skipped + 1))
}

# summary: the closing line; its status is that of the whole test.
summary() {
  echo "$passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
}
