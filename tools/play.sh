#!/usr/bin/env bash
# Sets everything up, builds, starts the local sandbox world on 127.0.0.1:8080 and runs the client
# against it. The world is saved under the sandbox's data folder and stops with the client.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

sandbox/quillmere-sandbox --port 8080 &
sandbox_pid=$!
trap 'kill "$sandbox_pid" 2>/dev/null || true' EXIT

if [ -x build/client/quillmere ]; then
  build/client/quillmere
else
  echo "play: the client window is not built yet; the sandbox world runs on ws://127.0.0.1:8080/ (Ctrl-C stops it)"
  wait "$sandbox_pid"
fi
