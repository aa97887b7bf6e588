#!/usr/bin/env bash
# Sets up, builds and starts the program against the stand-in's demo company.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build
exec build/bin/kestrova-mirandel-import
