#!/usr/bin/env bash
# Runs the README's examples as a reader would after `bash scripts/run.sh`: each ```c, ```cpp and
# ```python block is written to the file its first line names (`/* example.c */`, `// ...`,
# `# ...`), then the ```sh blocks run in order, in a folder that holds links to the repository's
# files and, as build/release, the build under test. Each block must succeed and print something.
#   readme_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/build"
for entry in "$source"/*; do
    [ "$(basename "$entry")" = build ] || ln -s "$entry" "$work/$(basename "$entry")"
done
ln -s "$(cd "$build" && pwd)" "$work/build/release"

blocks=$work/blocks
mkdir "$blocks"
# One file per block, numbered in the README's order, named by its language.
awk -v dir="$blocks" '
    /^```[a-z]+$/ && !inside { inside = 1; n++; language = substr($0, 4); file = sprintf("%s/%02d.%s", dir, n, language); next }
    /^```$/ && inside { inside = 0; close(file); next }
    /^```/ && !inside { inside = 2; next }
    inside == 1 { print > file }
    /^```$/ && inside == 2 { inside = 0 }
' "$source/README.md"
ran=0
for block in "$blocks"/*; do
    case $block in
    *.c | *.cpp | *.python)
        name=$(head -n1 "$block" | sed -E 's@^(/\*|//|#) *([A-Za-z0-9_.-]+).*@\2@')
        cp "$block" "$work/$name"
        ;;
    *.sh)
        ran=$((ran + 1))
        out=$(cd "$work" && bash -euo pipefail "$block" 2>&1) || {
            echo "this README block failed:"; cat "$block"; echo "--- it printed:"; echo "$out"; exit 1; }
        [ -n "$out" ] || { echo "this README block printed nothing:"; cat "$block"; exit 1; }
        ;;
    esac
done
[ $ran -ge 5 ] || { echo "only $ran runnable blocks found in the README"; exit 1; }
echo "$ran README blocks ran"
