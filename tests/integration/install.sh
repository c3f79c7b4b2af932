#!/bin/bash
# cmake --install puts the executable, the manual page and the documents the manual names
# under the prefix; the manual's version is the program's.
#   install.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
files=(bin/quon share/man/man1/quon.1 share/doc/quon/README.md share/doc/quon/docs/things.md)
for file in "${files[@]}"; do
    if [[ ! -f $prefix/$file ]]; then
        echo "FAIL: $file not installed"
        exit 1
    fi
done
usage=$("$prefix/bin/quon" /? 2>&1 || true)
grep -q "QUON: The Vellograph" <<<"$usage" || { echo "FAIL: installed quon does not run"; exit 1; }
version=$(sed -n 's/^QUON: The Vellograph, Version //p' <<<"$usage")
title=$(grep '^\.TH ' "$prefix/share/man/man1/quon.1")
if [[ $title != *"\"quon $version\""* ]]; then
    echo "FAIL: the manual's title line ($title) does not name version $version"
    exit 1
fi
for named in share/doc/quon/README.md share/doc/quon/docs/things.md; do
    grep -q "$named" "$prefix/share/man/man1/quon.1" || { echo "FAIL: the manual does not name $named"; exit 1; }
done
echo "installed: ${files[*]}; version $version"
