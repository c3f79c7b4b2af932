#!/bin/bash
# A real mod's level whose author hid two far-off horizon sectors from the automap and built
# 3D floors from small control boxes: on a named paper they are left out and the page is
# fitted to what is kept; without one every line is drawn.
#   hidden_sectors.sh QUON PK3
# PK3 is 20 Heretics (20heretics.pk3), whose MAP01 is UDMF. Exits 77 (skipped) when it is
# missing: it lies outside the repository.
set -uo pipefail

quon=$1
pk3=$2
if [[ ! -r $pk3 ]]; then
    echo "SKIP: $pk3 is not there"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# extent DOCUMENT: "min_x max_x min_y max_y" of the walls the PostScript document draws.
extent() {
    awk '$NF == "l" && NF == 7 {
             for (i = 1; i <= 3; i += 2) {
                 if (!n || $i < x0) x0 = $i; if (!n || $i > x1) x1 = $i
                 if (!n || $(i + 1) < y0) y0 = $(i + 1); if (!n || $(i + 1) > y1) y1 = $(i + 1)
                 n = 1
             }
         }
         END { print x0, x1, y0, y1 }' "$1"
}

# near "A B C D" "E F G H": each number within 64 map units (half a block) of its own.
near() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        split(a, p, " "); split(b, q, " ")
        for (i = 1; i <= 4; i++) if (p[i] - q[i] > 64 || q[i] - p[i] > 64) exit 1
    }'
}

"$quon" /W "$pk3" /L MAP01 /S3 /P A4 >"$work/a4.ps" 2>"$work/err" || fail "MAP01 /P A4: $(cat "$work/err")"
"$quon" /W "$pk3" /L MAP01 /S3 >"$work/letter.ps" 2>"$work/err" || fail "MAP01: $(cat "$work/err")"

kept=$(extent "$work/a4.ps")
near "$kept" "-544 6464 -448 1792" || fail "the kept walls span x, y: $kept, not about -544..6464, -448..1792"
all=$(extent "$work/letter.ps")
near "$all" "-3904 6464 -3152 4496" ||
    fail "without a named paper the walls span $all, not about -3904..6464, -3152..4496"

# The page's fit is the kept extent's: the map's origin is its lower-left corner, and the
# extent, through the map's transform, lies on the paper and fills it one way.
read -r min_x max_x min_y max_y <<<"$kept"
awk -v x0="$min_x" -v x1="$max_x" -v y0="$min_y" -v y1="$max_y" '
    /^[-0-9.]+ [-0-9.]+ translate$/ && !placed { px = $1; py = $2; placed = 1; next }
    placed == 1 && $0 == "-90 rotate" { turned = 1; next }
    placed == 1 && /^[0-9.]+ [0-9.]+ scale$/ { s = $1; placed = 2; next }
    placed == 2 && /^-?[0-9]+ -?[0-9]+ translate$/ { ox = -$1; oy = -$2; placed = 3 }
    function page(x, y) {
        if (turned) { u = px + (y - oy) * s; v = py - (x - ox) * s } else { u = px + (x - ox) * s; v = py + (y - oy) * s }
    }
    END {
        if (placed != 3) { print "no map transform"; exit 1 }
        if (ox != x0 || oy != y0) { print "the origin is " ox ", " oy ", not " x0 ", " y0; exit 1 }
        page(x0, y0); ua = u; va = v
        page(x1, y1); ub = u; vb = v
        lo_u = ua < ub ? ua : ub; hi_u = ua < ub ? ub : ua
        lo_v = va < vb ? va : vb; hi_v = va < vb ? vb : va
        if (lo_u < 0 || hi_u > 595 || lo_v < 0 || hi_v > 842) { print "the extent leaves the paper"; exit 1 }
        if (hi_u - lo_u < 0.8 * 595 && hi_v - lo_v < 0.8 * 842) { print "the extent fills no side of the paper"; exit 1 }
    }' "$work/a4.ps" >"$work/fit" || fail "the page is not fitted to the kept extent: $(cat "$work/fit")"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "20 Heretics MAP01: kept walls $kept, all walls $all; the page fits the kept"
