#!/bin/sh
# The directory scan bench: installs ImageMagick for its `identify -ping` (the programs do not
# need it), builds scan_bench and runs it. Arguments go to scan_bench (see its top comment).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x /usr/bin/identify ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends imagemagick
fi
build="$here/build/release"
[ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target scan_bench -j2
exec "$build/bench/scan_bench" "$@"
