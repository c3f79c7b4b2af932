#!/bin/bash
# Every level of a real WAD packed as a mod's maps (maps/MAPxx.wad, every other one with
# its marker renamed) in a ZIP archive and a 7z archive written by libarchive, and in a ZIP
# archive written by Debian's zip: each must give the WAD's atlas, page for page, and the
# WAD's single-level documents, from the file and from a pipe; /D lists every map.
#   archives.sh QUON CONVERT_WAD WAD
# Exits 77 (skipped) when zip or the WAD is missing.
set -uo pipefail

quon=$1
convert=$2
wad=$3
if ! command -v zip >/dev/null || ! command -v unzip >/dev/null; then
    echo "SKIP: zip and unzip are not installed"
    exit 77
fi
if [[ ! -r $wad ]]; then
    echo "SKIP: $wad is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cp "$wad" mod.wad
"$convert" mod.wad mod.pk3 pk3 >/dev/null || { echo "FAIL: could not write the pk3"; exit 1; }
"$convert" mod.wad mod.pk7 pk7 >/dev/null || { echo "FAIL: could not write the pk7"; exit 1; }
mkdir unpacked && (cd unpacked && unzip -q ../mod.pk3 && zip -q -r -9 ../zipped.pk3 maps) ||
    { echo "FAIL: unzip and zip"; exit 1; }

"$quon" /W mod.wad /D | awk '{ name[NR] = substr($0, index($0, "Name=") + 5) }
    END { for (i = 1; i < NR; i++) if (name[i + 1] == "THINGS") print name[i] }' >levels
level_count=$(wc -l <levels)

# The WAD's documents with the archive's name in place of the WAD's.
"$quon" /W mod.wad /ALL /S3 /MUL >atlas.wad.ps
for archive in mod.pk3 mod.pk7 zipped.pk3; do
    upper=$(tr '[:lower:]' '[:upper:]' <<<"$archive")
    listed=$("$quon" /W "$archive" /D | grep -c 'Path=maps/MAP[0-9]*\.wad$')
    [[ $listed -eq $level_count ]] || fail "$archive: /D lists $listed maps for $level_count levels"
    "$quon" /W "$archive" /ALL /S3 /MUL >atlas.ps 2>atlas.err
    status=$?
    [[ $status -eq 0 && ! -s atlas.err ]] || fail "$archive: the atlas exited $status: $(cat atlas.err)"
    sed "s/MOD\.WAD/$upper/g" atlas.wad.ps | cmp -s - atlas.ps ||
        fail "$archive: the atlas differs from the WAD's"
    while read -r level; do
        "$quon" /W mod.wad /L "$level" /S3 | sed "s/MOD\.WAD/$upper/" >single.wad.ps
        "$quon" /W "$archive" /L "$level" /S3 >single.ps 2>single.err
        cmp -s single.wad.ps single.ps || fail "$archive: $level differs: $(cat single.err)"
    done <levels
done
# From a pipe, read whole.
middle=$(sed -n "$(((level_count + 1) / 2))p" levels)
"$quon" /W mod.wad /L "$middle" /S3 /C | sed 's/MOD\.WAD/-/' >single.wad.ps
cat mod.pk7 | "$quon" /W - /L "$middle" /S3 /C >pipe.ps 2>pipe.err
cmp -s single.wad.ps pipe.ps || fail "a pk7 from a pipe: $middle differs: $(cat pipe.err)"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "$(basename "$wad"): $level_count maps in a pk3, a pk7 and a zip-made pk3, each drawn as the WAD draws them"
