#!/bin/bash
# Draws every level of a real WAD with /S3 /T /C /P A4 and reads each document's own records:
# every link, secret and missing-destination box lies wholly inside the printable area, and
# its point inside the map's area on the page (the bounds of the map's lines and areas,
# through the page's corner, turn, scale and origin): a box's centre, or the middle of a run
# of boxes that share one point.
#   link_boxes.sh QUON WAD
# Exits 77 (skipped) when the WAD is missing.
set -uo pipefail

quon=$1
wad=$2
if [[ ! -r $wad ]]; then
    echo "SKIP: $wad is not installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A level is a marker followed by its THINGS lump.
"$quon" /W "$wad" /D >"$work/listing" || { echo "FAIL: /D listing of $wad"; exit 1; }
awk '{ name[NR] = substr($0, index($0, "Name=") + 5) }
     END { for (i = 1; i < NR; i++) if (name[i + 1] == "THINGS") print name[i] }' \
    "$work/listing" >"$work/levels"
level_count=$(wc -l <"$work/levels")
if [[ $level_count -eq 0 ]]; then
    echo "FAIL: no level found in $wad"
    exit 1
fi

# The map's set-up follows "newpath" and "1 setlinecap": its corner's translate, "-90 rotate"
# on a turned page, its scale and the translate of its origin; then its lines, "x y x y width
# kind l". The boxes, in page points after "pm setmatrix": "(text) width x y r g b lk", or
# "(text) width r g b ls" and then "x y lb" for each box of that text.
cat >"$work/check.awk" <<'AWK'
/^%%DocumentMedia: / { width = $3; height = $4 }
/^1 setlinecap$/ && previous == "newpath" { setup = 1; lines = 0; turned = 0 }
{ previous = $0 }
setup == 1 && / translate$/ { cx = $1; cy = $2; setup = 2; next }
setup == 2 && /^-90 rotate$/ { turned = 1; next }
setup == 2 && / scale$/ { scale = $1; setup = 3; next }
setup == 3 && / translate$/ { ox = $1; oy = $2; setup = 4; next }
setup == 4 && NF == 7 && $7 == "l" {
    for (i = 1; i <= 3; i += 2) {
        if (lines++ == 0) { minx = maxx = $i; miny = maxy = $(i + 1) }
        if ($i < minx) minx = $i; if ($i > maxx) maxx = $i
        if ($(i + 1) < miny) miny = $(i + 1); if ($(i + 1) > maxy) maxy = $(i + 1)
    }
    next
}
setup == 4 && NF == 3 && ($3 == "M" || $3 == "L") {
    if (lines++ == 0) { minx = maxx = $1; miny = maxy = $2 }
    if ($1 < minx) minx = $1; if ($1 > maxx) maxx = $1
    if ($2 < miny) miny = $2; if ($2 > maxy) maxy = $2
    next
}
/^pm setmatrix$/ { page = 1; next }
page && /^grestore$/ { page = 0; next }
page && / ls$/ { box_width = $(NF - 4); next }
page && / lk$/ { check($(NF - 5), $(NF - 4), $(NF - 6)); next }
page && / lb$/ { check($1, $2, box_width); next }
function to_page(x, y) {
    if (turned) { px = cx + scale * (y + oy); py = cy - scale * (x + ox) }
    else { px = cx + scale * (x + ox); py = cy + scale * (y + oy) }
}
function check(x, y, w) {
    n = ++boxes
    bx[n] = x; by[n] = y; bw[n] = w
    if (x - w / 2 < 35.99 || x + w / 2 > width - 35.99 || y - 4.5 < 35.99 ||
        y + 4.5 > height - 35.99)
        printf "FAIL: %s: a box %s wide at %s %s crosses the printable area's edge\n",
            level, w, x, y
}
# Boxes at one point stand side by side, 1 point apart: each run's middle is that point.
function right_of(i, j) {
    return by[j] == by[i] && (bx[j] - bw[j] / 2) - (bx[i] + bw[i] / 2) - 1 < 0.03 &&
        (bx[j] - bw[j] / 2) - (bx[i] + bw[i] / 2) - 1 > -0.03
}
END {
    if (lines == 0) printf "FAIL: %s: no map lines found\n", level
    to_page(minx, miny); ax = px; ay = py
    to_page(maxx, maxy)
    lx = ax < px ? ax : px; hx = ax < px ? px : ax
    ly = ay < py ? ay : py; hy = ay < py ? py : ay
    for (i = 1; i <= boxes; ++i) {
        next_of[i] = 0
        for (j = 1; j <= boxes; ++j) {
            if (j != i && right_of(i, j)) { next_of[i] = j; has_left[j] = 1 }
        }
    }
    for (i = 1; i <= boxes; ++i) {
        if (has_left[i]) continue
        left = bx[i] - bw[i] / 2
        for (k = i; next_of[k] != 0; k = next_of[k]) {}
        x = (left + bx[k] + bw[k] / 2) / 2
        y = by[i]
        if (x < lx - 0.01 || x > hx + 0.01 || y < ly - 0.01 || y > hy + 0.01)
            printf "FAIL: %s: a box at %s %s outside the map's area %.2f %.2f %.2f %.2f\n",
                level, x, y, lx, ly, hx, hy
    }
    printf "%d\n", boxes > count
}
AWK

: >"$work/failures"
while read -r level; do
    if ! "$quon" /W "$wad" /L "$level" /S3 /T /C /P A4 >"$work/doc.ps" 2>"$work/err"; then
        echo "FAIL: $level: quon exited with: $(cat "$work/err")" >>"$work/failures"
        continue
    fi
    awk -v level="$level" -v count="$work/count" -f "$work/check.awk" "$work/doc.ps" \
        >>"$work/failures"
    cat "$work/count" >>"$work/counts"
done <"$work/levels"
if [[ -s $work/failures ]]; then
    cat "$work/failures"
    exit 1
fi
boxes=$(awk '{ n += $1 } END { print n }' "$work/counts")
if [[ $boxes -eq 0 ]]; then
    echo "FAIL: no box drawn in any level of $wad"
    exit 1
fi
echo "$(basename "$wad"): $level_count levels, $boxes boxes, each inside its map's area"
