#!/usr/bin/env bash
# Installs what the build needs on a Debian or Ubuntu machine when run as
# root; otherwise says exactly what to install.  Further arguments name more
# packages: PACKAGE (looked up with dpkg) or COMMAND:PACKAGE (the package
# that provides COMMAND, looked up on the PATH).
set -u
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
for extra in "$@"; do
  case "$extra" in
    *:*) command -v "${extra%%:*}" >/dev/null 2>&1 || missing+=("${extra#*:}") ;;
    *) dpkg -s "$extra" >/dev/null 2>&1 || missing+=("$extra") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0
readarray -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || {
    echo "apt-get install ${missing[*]} failed" >&2; exit 1; }
  exit 0
fi
echo "missing: ${missing[*]}" >&2
echo "install them with: sudo apt-get install ${missing[*]}" >&2
exit 1
