#!/usr/bin/env bash
# Builds the two Debian packages into dist/: quillmere_<version>_<arch>.deb (the client) and
# quillmere-sandbox_<version>_all.deb (the sandbox world), in a build folder of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The changelogs' date is the last commit's, so a commit packages the same way twice.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH
# The same compiler flags as tools/test.sh's build, so ccache serves most of this one. A packaged
# client looks for its sheet only relative to itself, never in this source tree.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQM_BENCH=OFF \
  -DQM_SHEET_FROM_SOURCE_TREE=OFF
cmake --build build-package
rm -f build-package/*.deb
(cd build-package && cpack)
mkdir -p dist
rm -f dist/quillmere_*.deb dist/quillmere-sandbox_*.deb
mv build-package/*.deb dist/
ls -l dist/*.deb
