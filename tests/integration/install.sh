#!/bin/bash
# cmake --install puts the executable and the manual page under the prefix.
#   install.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for file in bin/quon share/man/man1/quon.1; do
    if [[ ! -f $prefix/$file ]]; then
        echo "FAIL: $file not installed"
        exit 1
    fi
done
usage=$("$prefix/bin/quon" /? 2>&1 || true)
grep -q "QUON: The Vellograph" <<<"$usage" || { echo "FAIL: installed quon does not run"; exit 1; }
echo "installed: bin/quon, share/man/man1/quon.1"
