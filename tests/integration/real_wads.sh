#!/bin/bash
# Draws every level of a real WAD under several option sets and hands each document to
# Ghostscript: it must run without a PostScript error, and with walls only its marks must
# stay inside the printable area (in colour, the legend above it inside the page), and with
# /T on A4 on the paper. Also checks the /D listing against the header.
#   real_wads.sh QUON WAD
# Exits 77 (skipped) when Ghostscript or the WAD is missing.
set -uo pipefail

quon=$1
wad=$2
if ! command -v gs >/dev/null; then
    echo "SKIP: Ghostscript (gs) is not installed"
    exit 77
fi
if [[ ! -r $wad ]]; then
    echo "SKIP: $wad is not installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The listing has one line per directory entry, as many as the header's lump count.
"$quon" /W "$wad" /D >"$work/listing" || { echo "FAIL: /D listing of $wad"; exit 1; }
lump_count=$(od -An -t d4 -j 4 -N 4 "$wad" | tr -d ' ')
lines=$(wc -l <"$work/listing")
if [[ $lines -ne $lump_count ]]; then
    echo "FAIL: $wad lists $lines lines for $lump_count lumps"
    exit 1
fi

# A level is a marker followed by its THINGS lump.
awk '{ name[NR] = substr($0, index($0, "Name=") + 5) }
     END { for (i = 1; i < NR; i++) if (name[i + 1] == "THINGS") print name[i] }' \
    "$work/listing" >"$work/levels"
level_count=$(wc -l <"$work/levels")
if [[ $level_count -eq 0 ]]; then
    echo "FAIL: no level found in $wad"
    exit 1
fi

# One job per level and option set; each prints nothing on success, a FAIL line otherwise.
check() {
    local quon=$1 wad=$2 work=$3 level=$4 options=$5
    local doc="$work/$level${options//[^A-Za-z0-9]/_}.ps"
    # shellcheck disable=SC2086
    if ! "$quon" /W "$wad" /L "$level" $options >"$doc" 2>"$doc.err"; then
        echo "FAIL: $level [$options]: quon exited $? with: $(cat "$doc.err")"
        return
    fi
    [[ -s $doc.err ]] && echo "FAIL: $level [$options]: quon wrote to stderr: $(cat "$doc.err")"
    local last=showpage
    [[ $options == *"/P"* ]] && last=%%EOF
    [[ $(tail -n 1 "$doc") == "$last" ]] || echo "FAIL: $level [$options]: no $last at the end"
    local gs_err
    gs_err=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -sstdout=%stderr - <"$doc" 2>&1 >/dev/null)
    local status=$?
    if [[ $status -ne 0 || -n $gs_err ]]; then
        echo "FAIL: $level [$options]: gs exited $status: $gs_err"
    fi
    if [[ -z $options || $options == "/C" ]]; then
        local box
        box=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox - <"$doc" 2>&1 | grep '^%%HiResBoundingBox')
        local pages
        pages=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox - <"$doc" 2>&1 | grep -c '^%%BoundingBox')
        [[ $pages -eq 1 ]] || echo "FAIL: $level: $pages pages"
        # One point of slack for the round caps of the thick lines; the legend in the top
        # margin.
        local top=757
        [[ $options == "/C" ]] && top=792
        echo "$box" | awk -v level="$level" -v top="$top" '{
            if ($2 < 35 || $3 < 35 || $4 > 577 || $5 > top)
                print "FAIL: " level ": marks outside the printable area: " $0 }'
    fi
    if [[ $options == *"/P A4"* ]]; then
        # On A4 every mark, the links' boxes and arrows too, on the paper.
        gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox - <"$doc" 2>&1 | grep '^%%HiResBoundingBox' |
            awk -v level="$level" -v options="$options" '{
                if ($2 < 0 || $3 < 0 || $4 > 595 || $5 > 842)
                    print "FAIL: " level " [" options "]: marks off the paper: " $0 }'
    fi
    rm -f "$doc" "$doc.err"
}
export -f check

option_sets=("" "/S1" "/S3 /MUL" "/S4 /NO" "/S1 /S3 /S4 /MUL" "/C" "/S3 /MUL /C" "/S3 /T" "/S3 /T /C /P A4")
jobs=$(nproc 2>/dev/null || echo 2)
while read -r level; do
    for options in "${option_sets[@]}"; do
        printf '%s\0%s\0' "$level" "$options"
    done
done <"$work/levels" |
    xargs -0 -n 2 -P "$jobs" bash -c 'check "$0" "$1" "$2" "$3" "$4"' "$quon" "$wad" "$work" \
        >"$work/failures"
if [[ -s $work/failures ]]; then
    cat "$work/failures"
    exit 1
fi
echo "$(basename "$wad"): $level_count levels, ${#option_sets[@]} option sets each, $lines directory entries: all good"
