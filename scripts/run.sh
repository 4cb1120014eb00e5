#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it on the sample course.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target parlavo mictest
cd course/built
exec "$root/build/release/app/parlavo" "$@"
