#!/bin/bash
# Each document format draws what the PostScript draws. For a table of levels and options
# (upright and turned pages, things, colour, named papers down to 144x144, a Latin-1 title,
# atlases), the PostScript and the PDF are rendered by Ghostscript at 144 dpi without
# anti-aliasing, and a single level's SVG by rsvg-convert and by headless Chromium at the
# same 2 pixels a point; compare_renderings gives the share of dark pixels with no dark
# pixel near them in the other rendering (at most 0.5% for the PDF, 2% for the SVG). The
# document without /F is the one /F PS writes, byte for byte, and an SVG atlas is refused.
#   formats.sh QUON COMPARE WADDIR
# COMPARE is the compare_renderings tool; WADDIR holds freedoom1.wad, freedoom2.wad and
# freedm.wad. Exits 77 (skipped) when a tool or a WAD is missing.
set -uo pipefail

quon=$1
compare=$2
waddir=$3
for tool in gs rsvg-convert pngtopnm; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (ghostscript, librsvg2-bin, netpbm)"
        exit 77
    fi
done
chromium=$(command -v chromium || command -v chromium-browser) ||
    { echo "SKIP: chromium is not installed"; exit 77; }
for wad in freedoom1 freedoom2 freedm; do
    if [[ ! -r $waddir/$wad.wad ]]; then
        echo "SKIP: $waddir/$wad.wad is not installed"
        exit 77
    fi
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# latin1.wad: MAP01 titled "Entrée à l’Est" (é and à in Latin-1, the quote outside it).
# shellcheck source=latin1_wad.sh
source "$here/latin1_wad.sh"
make_latin1_wad "$waddir"
# Read whole, so that grep's early exit cannot cut quon's pipe under pipefail.
"$quon" /W latin1.wad /L MAP01 /P LETTER >latin1.ps &&
    grep -q '(MAP01: Entr\\351e \\340 l?Est  LATIN1.WAD) show$' latin1.ps ||
    fail "latin1.wad does not title MAP01 in Latin-1"

# Renders a document with Ghostscript at 144 dpi, a page a file: prefix-01.ppm, ...
render() { # document prefix [paper option]
    rm -f "$2"-*.ppm
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r144 -dTextAlphaBits=1 -dGraphicsAlphaBits=1 \
        ${3:+"$3"} -sOutputFile="$2-%02d.ppm" "$1" >"$2.err" 2>&1 && [[ ! -s $2.err ]]
}
ppm_size() { # file: WxH
    head -c 256 "$1" | awk 'NR == 1 && $0 != "P6" { exit } NR > 1 && !/^#/ { print $1 "x" $2; exit }'
}
# Compares two renderings: prints the share and fails the case above the limit.
compared() { # label what a.ppm b.ppm limit [WxH]
    local result
    result=$("$compare" "$3" "$4" "$5" ${6:+"$6"} 2>&1) || fail "$1: $2 $result (limit $5%)"
    share=${result##* }
    shares="$shares $2 $share"
}

# label | WAD | level, or ALL for an atlas | options | the page upright or turned (- for an atlas)
while IFS='|' read -r -u 3 label wad level options turn; do
    if [[ $level == ALL ]]; then
        select=(/ALL)
    else
        select=(/L "$level")
    fi
    [[ $wad == latin1 ]] && file=latin1.wad || file=$waddir/$wad.wad
    # shellcheck disable=SC2086
    "$quon" /W "$file" "${select[@]}" $options >doc.ps 2>doc.err || { fail "$label: quon: $(cat doc.err)"; continue; }
    # shellcheck disable=SC2086
    "$quon" /W "$file" "${select[@]}" $options /F PS >doc-f.ps 2>/dev/null
    cmp -s doc.ps doc-f.ps || fail "$label: /F PS differs from the document without /F"
    if [[ $turn != - ]]; then
        grep -q -- '-90 rotate' doc.ps && drawn=turned || drawn=upright
        [[ $drawn == "$turn" ]] || fail "$label: the page is $drawn, not $turn"
    fi
    paper=
    [[ $options == */P* ]] || paper=-sPAPERSIZE=letter
    render doc.ps ps "$paper" || { fail "$label: Ghostscript on the PostScript: $(head -3 ps.err)"; continue; }
    pages=$(find . -name 'ps-*.ppm' | wc -l)
    size=$(ppm_size ps-01.ppm)
    [[ $size =~ ^[0-9]+x[0-9]+$ ]] || { fail "$label: Ghostscript drew no page of the PostScript"; continue; }
    shares=
    worst=none

    # shellcheck disable=SC2086
    "$quon" /W "$file" "${select[@]}" $options /F PDF >doc.pdf 2>doc.err || fail "$label: quon /F PDF: $(cat doc.err)"
    if render doc.pdf pdf; then
        drawn=$(find . -name 'pdf-*.ppm' | wc -l)
        [[ $drawn -eq $pages ]] || fail "$label: the PDF has $drawn pages, the PostScript $pages"
        for ((page = 1; page <= pages && page <= drawn; page++)); do
            two=$(printf %02d "$page")
            [[ $(ppm_size "pdf-$two.ppm") == "$size" ]] ||
                fail "$label: page $page of the PDF is $(ppm_size "pdf-$two.ppm") pixels, the PostScript's $size"
            compared "$label" "pdf page $page" "ps-$two.ppm" "pdf-$two.ppm" 0.5
            if [[ $page -eq 1 ]] || awk -v a="${share%\%}" -v b="${worst%%\%*}" 'BEGIN { exit !(a > b) }'; then
                worst="$share on page $page"
            fi
        done
    else
        fail "$label: Ghostscript on the PDF: $(head -3 pdf.err)"
    fi

    if [[ $level != ALL ]]; then
        # shellcheck disable=SC2086
        "$quon" /W "$file" "${select[@]}" $options /F SVG >doc.svg 2>doc.err || fail "$label: quon /F SVG: $(cat doc.err)"
        width_pt=$((${size%x*} / 2))
        height_pt=$((${size#*x} / 2))
        svg_size=$(sed -n '/<svg[ >]/{s/.* width="\([^"]*\)".* height="\([^"]*\)".*/\1 \2/p;q}' doc.svg)
        [[ $svg_size == "${width_pt}pt ${height_pt}pt" ]] ||
            fail "$label: the SVG is \"$svg_size\", not the page's ${width_pt}pt ${height_pt}pt"
        if rsvg-convert -d 72 -p 72 -z 2 -b white doc.svg -o rsvg.png 2>rsvg.err && pngtopnm rsvg.png >rsvg.ppm 2>/dev/null; then
            compared "$label" rsvg-convert ps-01.ppm rsvg.ppm 2
        else
            fail "$label: rsvg-convert: $(head -3 rsvg.err)"
        fi
        # 1 CSS pixel is 0.75 point: the window is the page's size in CSS pixels, each of them
        # 1.5 device pixels, 2 pixels a point.
        sandbox=()
        [[ $(id -u) == 0 ]] && sandbox=(--no-sandbox)
        rm -f chromium.png
        "$chromium" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
            --disable-background-networking --disable-component-update --disable-sync \
            --user-data-dir="$(mktemp -d -p "$work")" --force-device-scale-factor=1.5 \
            --window-size=$(((width_pt * 4 + 2) / 3)),$(((height_pt * 4 + 2) / 3)) \
            --screenshot="$work/chromium.png" "file://$work/doc.svg" >chromium.err 2>&1
        if [[ -s chromium.png ]] && pngtopnm chromium.png >chromium.ppm 2>/dev/null; then
            compared "$label" chromium ps-01.ppm chromium.ppm 2 "$size"
        else
            fail "$label: Chromium made no screenshot: $(grep -v -i dbus chromium.err | head -3)"
        fi
    fi
    if [[ $pages -gt 1 ]]; then
        echo "$label, $pages pages: pdf at most $worst"
    else
        echo "$label:${shares/pdf page 1/pdf}"
    fi
    rm -f ps-*.ppm pdf-*.ppm
done 3<<'EOF'
freedoom2 MAP01, upright|freedoom2|MAP01||upright
freedoom2 MAP02 /S3, turned|freedoom2|MAP02|/S3|turned
freedoom2 MAP08 /S3 /C|freedoom2|MAP08|/S3 /C|upright
freedoom1 E1M1 every thing, A4|freedoom1|E1M1|/S1 /S3 /S4 /MUL /C /P A4|turned
freedoom1 E2M5 /S1 /NO /NS, A3|freedoom1|E2M5|/S1 /NO /NS /P A3|upright
freedm MAP05, turned|freedm|MAP05|/S3|turned
freedm MAP05 on Letter, upright|freedm|MAP05|/S3 /P LETTER|upright
freedoom2 MAP07 /S3 /C, 144x144|freedoom2|MAP07|/S3 /C /P 144x144|turned
Latin-1 title, Letter|latin1|MAP01|/S3 /P LETTER|upright
freedm atlas /S3|freedm|ALL|/S3|-
freedoom2 atlas /S3 /C, A5|freedoom2|ALL|/S3 /C /P A5|-
freedoom1 E1M1 /T, Letter|freedoom1|E1M1|/S3 /T|turned
freedoom2 MAP01 /T /C, A4|freedoom2|MAP01|/S3 /T /C /P A4|upright
freedoom2 MAP08 /T, A4|freedoom2|MAP08|/T /P A4|upright
freedm MAP05 /T /C|freedm|MAP05|/S3 /T /C|turned
freedoom2 MAP07 /T /C, 144x144|freedoom2|MAP07|/T /C /P 144x144|turned
freedoom1 atlas /T /C, A4|freedoom1|ALL|/T /C /P A4|-
EOF

# An SVG document holds one page: an atlas is refused, and nothing is written.
"$quon" /W "$waddir/freedoom2.wad" /ALL /F SVG >atlas.svg 2>atlas.err
status=$?
[[ $status -eq 1 && ! -s atlas.svg && -s atlas.err ]] ||
    fail "/ALL /F SVG gives status $status, $(wc -c <atlas.svg) bytes, \"$(cat atlas.err)\""

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "PDF and SVG draw what the PostScript draws"
