#!/usr/bin/env bash
# CI step for the Windows side: the cross build, then every end-to-end case
# under wine.  Exits non-zero when either fails.
set -eu
cd "$(dirname "$0")/.."
make windows
make test-windows
