#!/usr/bin/env bash
# Installs the peers of the benchmarks when missing (as root on Debian or
# Ubuntu); otherwise says what to install.
set -u
missing=()
command -v gp >/dev/null 2>&1 || missing+=(pari-gp)
command -v lua5.4 >/dev/null 2>&1 || missing+=(lua5.4)
command -v luac5.4 >/dev/null 2>&1 || missing+=(lua5.4)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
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
