#!/usr/bin/env bash
# The main job: build the libraries and the command-line tool, and run `orv` on the built-in
# scenario of the simulated machine (an overview of everything the libraries report).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build-essential cmake rapidjson-dev
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
exec build/release/orv "$@"
