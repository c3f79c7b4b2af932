#!/bin/bash
# Converts every level of a real WAD to Hexen format and to UDMF (namespaces doom and
# zdoom) and requires each converted level to give the same document as the Doom-format
# level under several option sets: Hexen format against the level as it is, UDMF against
# the level without its BLOCKMAP (UDMF levels have none, so both fit the page by the
# vertexes). With /C the documents must agree too: the converters carry each line special
# over by what it means for drawing.
#   level_formats.sh QUON CONVERT_WAD WAD
# Exits 77 (skipped) when the WAD is missing.
set -uo pipefail

quon=$1
convert=$2
wad=$3
if [[ ! -r $wad ]]; then
    echo "SKIP: $wad is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$wad")

# The same file name in every folder, so that the header comments agree too.
for format in doom hexen udmf-doom udmf-zdoom no-blockmap; do
    mkdir -p "$work/$format"
done
cp "$wad" "$work/doom/$name"
for format in hexen udmf-doom udmf-zdoom no-blockmap; do
    "$convert" "$wad" "$work/$format/$name" "$format" >/dev/null ||
        { echo "FAIL: could not convert $wad to $format"; exit 1; }
done

(cd "$work/doom" && "$quon" /W "$name" /D) |
    awk '{ name[NR] = substr($0, index($0, "Name=") + 5) }
         END { for (i = 1; i < NR; i++) if (name[i + 1] == "THINGS") print name[i] }' \
        >"$work/levels"
level_count=$(wc -l <"$work/levels")
if [[ $level_count -eq 0 ]]; then
    echo "FAIL: no level found in $wad"
    exit 1
fi

draw() { # folder level options...
    local folder=$1 level=$2
    shift 2
    (cd "$work/$folder" && "$quon" /W "$name" /L "$level" "$@" 2>&1)
}

failures=0
compared=0
option_sets=("" "/S1" "/S3 /MUL" "/S4 /NO" "/S1 /S3 /S4 /MUL" "/C" "/S3 /C")
while read -r level; do
    for options in "${option_sets[@]}"; do
        # shellcheck disable=SC2086
        {
            draw doom "$level" $options >"$work/doom.ps"
            draw no-blockmap "$level" $options >"$work/no-blockmap.ps"
            draw hexen "$level" $options >"$work/hexen.ps"
            draw udmf-doom "$level" $options >"$work/udmf-doom.ps"
            draw udmf-zdoom "$level" $options >"$work/udmf-zdoom.ps"
        }
        [[ $(tail -n 1 "$work/doom.ps") == showpage ]] ||
            { echo "FAIL: $level [$options]: the Doom-format level gives no document"; failures=$((failures + 1)); }
        for pair in hexen:doom udmf-doom:no-blockmap udmf-zdoom:no-blockmap; do
            if ! cmp -s "$work/${pair%%:*}.ps" "$work/${pair##*:}.ps"; then
                echo "FAIL: $level [$options]: ${pair%%:*} differs from ${pair##*:}:"
                diff "$work/${pair%%:*}.ps" "$work/${pair##*:}.ps" | head -n 6
                failures=$((failures + 1))
            fi
            compared=$((compared + 1))
        done
    done
done <"$work/levels"
if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "$name: $level_count levels, ${#option_sets[@]} option sets, $compared documents equal in every format"
