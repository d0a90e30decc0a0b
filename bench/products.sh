#!/usr/bin/env bash
# Builds bench/products.cpp against the release build's polynomial library
# (make bench-build) and runs it: bench/products.sh [n ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_RELEASE:-$here/../build-release}
out=$build/bench-products
g++ -std=c++20 -O2 -DNDEBUG -I"$build/include/polynomial" -I"$build/include/foundation" \
    "$here/products.cpp" "$build/libpolytran_polynomial.a" "$build/libpolytran_foundation.a" \
    "$build/libpolytran_platform.a" -lpthread -o "$out"
exec "$out" "$@"
