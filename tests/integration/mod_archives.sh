#!/bin/bash
# Mods packed the way their authors pack them, with Debian's zip and 7z: names outside
# ASCII, the mod's own WAD at the root, everything in one top folder beside __MACOSX, editors'
# autosaves, one map in two letter cases, a symbolic link, entries of 900 MB, Deflate64, a
# cut archive, encryption. Each run's document, messages and exit status are checked.
#   mod_archives.sh QUON MAKE_MOD_FIXTURES
# Exits 77 (skipped) when zip or 7z is missing.
set -uo pipefail

for tool in zip 7z; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
quon=$(realpath "$1")
fixtures=$(realpath "$2")
# zip and 7z take the names outside ASCII as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

big=900000000
mkdir wads ref
"$fixtures" wads "$big" || { echo "FAIL: could not write the fixtures"; exit 1; }

# run ARGS...: quon's standard output in out, its standard error in err, its status in
# status; within $memory KiB of address space when that is set. QUON_TEST_WRAPPER runs it
# under a tool (valgrind, say).
memory=
run() {
    (
        [[ -z $memory ]] || ulimit -v "$memory"
        exec ${QUON_TEST_WRAPPER:-} "$quon" "$@"
    ) >out 2>err
    status=$?
}

# draws ARCHIVE WAD ARGS...: the archive gives the document that the fixture WAD gives, with
# the archive's name for the WAD's (the WAD is copied to the archive's base name, so that
# the title's underline keeps its length), and no message.
draws() {
    local archive=$1 wad=$2 base=${1%.*}
    shift 2
    cp "wads/$wad" "ref/$base.wad"
    (cd ref && "$quon" /W "$base.wad" "$@") | sed "s/${base^^}\.WAD/${archive^^}/g" >expected
    run /W "$archive" "$@"
    if [[ $status -ne 0 || -s err ]] || ! cmp -s expected out; then
        fail "$archive $*: not the document of $wad (status $status): $(cat err)"
    fi
}

# refuses ARCHIVE STATUS MESSAGE ARGS...: the run writes only that line, on standard error.
refuses() {
    local archive=$1 want_status=$2 message=$3
    shift 3
    run /W "$archive" "$@"
    if [[ $status -ne $want_status || -s out || $(cat err) != "$message" ]]; then
        fail "$archive $*: status $status, $(wc -c <out) bytes out, and: $(cat err)"
    fi
}

# lists ARCHIVE PATH...: /D lists each path.
lists() {
    local archive=$1 path
    shift
    run /W "$archive" /D
    [[ $status -eq 0 && ! -s err ]] || fail "$archive /D: status $status: $(cat err)"
    for path; do
        grep -qFx "Path=$path" <(sed 's/^Item= *[0-9]*, Size= *[0-9?]*, //' out) ||
            fail "$archive /D does not list $path"
    done
}

# pages_of_atlas ARCHIVE MESSAGE LEVEL...: /ALL writes the message, the pages of these levels
# in this order, and exits 1.
pages_of_atlas() {
    local archive=$1 message=$2
    shift 2
    run /W "$archive" /ALL
    local pages
    pages=$(grep -a '^%%Page:' out | cut -d' ' -f2 | paste -sd' ')
    if [[ $status -ne 1 || $(cat err) != "$message" || $pages != "$*" ]]; then
        fail "$archive /ALL: status $status, pages \"$pages\", and: $(cat err)"
    fi
}

# Names outside ASCII beside the map, in archives of each maker; /D shows a control byte
# as "?".
mkdir -p names/maps names/sounds
cp wads/hall.wad names/maps/MAP01.wad
echo "music" >names/sounds/música.ogg
echo "Léeme" >names/Léame.txt
echo "tab" >names/$'read\tme.txt'
(cd names && zip -q -r ../names.pk3 ./* &&
    7z a -t7z ../names.pk7 ./* >/dev/null && 7z a -tzip ../names.zip ./* >/dev/null) ||
    fail "could not pack names"
for archive in names.pk3 names.pk7 names.zip; do
    lists "$archive" maps/MAP01.wad sounds/música.ogg Léame.txt "read?me.txt"
    draws "$archive" hall.wad /L MAP01 /S3
    draws "$archive" hall.wad /ALL /S3
done

# A mod's own WAD at the root, beside its text, a texture WAD and a text named .wad: its
# levels in its own order. In a 7z archive, upper-cased and signed IWAD.
mkdir -p root/zip root/7z
cp wads/mymod.wad wads/textures.wad root/zip/
echo "A mod of two levels." | tee root/zip/mymod.txt root/7z/mymod.txt >root/zip/notes.wad
cp wads/mymod-iwad.wad root/7z/MYMOD.WAD
(cd root/zip && zip -q ../../mymod.zip mymod.wad mymod.txt textures.wad notes.wad &&
    cd ../7z && 7z a -t7z ../../mymod.pk7 MYMOD.WAD mymod.txt >/dev/null) ||
    fail "could not pack the root WADs"
for row in mymod.zip:mymod.wad mymod.pk7:mymod-iwad.wad; do
    draws "${row%%:*}" "${row#*:}" /L MAP02 /S3
    draws "${row%%:*}" "${row#*:}" /ALL /S3
done

# Everything in one top folder, and macOS's resource forks in __MACOSX beside it: the maps
# folder's map first, then the mod's WAD's levels in its own order.
mkdir -p top/mymod/maps top/__MACOSX/mymod/maps
cp wads/hall.wad top/mymod/maps/MAP01.wad
cp wads/mymod.wad top/mymod/mymod.wad
echo "A mod of three levels." >top/mymod/mymod.txt
for fork in ._mymod mymod/._mymod.wad mymod/maps/._MAP01.wad; do
    printf '\0\5\26\7\0\2\0\0Mac OS X        ' >"top/__MACOSX/$fork"
done
(cd top && zip -q -r ../top.pk3 mymod __MACOSX) || fail "could not pack top.pk3"
draws top.pk3 whole.wad /ALL /S3
draws top.pk3 whole.wad /L MAP03 /S3

# Editors' autosaves and backups in maps/ are not maps.
mkdir -p saves/maps
cp wads/hall.wad saves/maps/MAP01.wad
for name in E1M3.wad.E1M3.autosave1 MAP01.bak MAP01.wad.backup1 MAP01.dbs; do
    cp wads/cave.wad "saves/maps/$name"
done
(cd saves && zip -q -r ../saves.pk3 maps) || fail "could not pack saves.pk3"
draws saves.pk3 hall.wad /ALL /S3
refuses saves.pk3 1 "Unknown level: E1M3
SAVES.PK3 has 1 level: MAP01; give one with /L, or /ALL for all." /L E1M3

# One level from two entries: the later in the order of names without regard to case is
# drawn, once; names that differ only in case keep the archive's order. Each row: the
# archive, its entries in the archive's order, the level, and the WAD whose level is drawn.
mkdir -p twice/maps twice/MAPS
cp wads/hall.wad twice/maps/MAP01.wad
cp wads/cave.wad twice/MAPS/map01.wad
cp wads/mymod.wad twice/mymod.wad
cp wads/hall.wad twice/maps/MAP02.wad
while read -r archive first second level wad; do
    (cd twice && zip -q "../$archive" "$first" "$second") || fail "could not pack $archive"
    lists "$archive" "$first" "$second"
    draws "$archive" "$wad" /L "$level" /S3
done <<'EOF'
cases.pk3    maps/MAP01.wad  MAPS/map01.wad  MAP01  cave.wad
reverse.pk3  MAPS/map01.wad  maps/MAP01.wad  MAP01  hall.wad
sorted.pk3   mymod.wad       maps/MAP02.wad  MAP02  mymod.wad
EOF
draws cases.pk3 cave.wad /ALL /S3

# A symbolic link that would give a level: listed, refused, and the atlas goes on without it.
mkdir -p link/maps
cp wads/hall.wad link/maps/MAP02.wad
ln -s MAP02.wad link/maps/MAP01.wad
(cd link && zip -q --symlinks ../link.pk3 maps/MAP01.wad maps/MAP02.wad) ||
    fail "could not pack link.pk3"
lists link.pk3 maps/MAP01.wad maps/MAP02.wad
link_refused="Error: LINK.PK3: entry maps/MAP01.wad is a symbolic link, which quon does not follow."
refuses link.pk3 1 "$link_refused" /L MAP01
pages_of_atlas link.pk3 "$link_refused" MAP02

# Entries of 900 MB that deflate to a few: a WAD whose level comes after a music lump of
# zeros, and zeros alone. Under a memory limit of 200 MB, unless a sanitizer or a tool
# needs its own room.
mkdir -p big/maps
mv wads/big.wad big/maps/MAP01.wad
truncate -s "$big" big/maps/MAP02.wad
(cd big && zip -q -1 ../big.pk3 maps/MAP01.wad maps/MAP02.wad) || fail "could not pack big.pk3"
big_wad_size=$(stat -c %s big/maps/MAP01.wad)
rm -r big
if [[ -z ${QUON_TEST_WRAPPER:-} ]] && ! grep -q __asan_init "$quon"; then
    memory=200000
fi
run /W big.pk3 /D
for entry in "$big_wad_size:maps/MAP01.wad" "$big:maps/MAP02.wad"; do
    grep -qFx "$(printf 'Size=%10d, Path=%s' "${entry%:*}" "${entry#*:}")" <(sed 's/^Item= *[0-9]*, //' out) ||
        fail "big.pk3 /D does not list ${entry#*:} of ${entry%:*} bytes: $(cat err)"
done
draws big.pk3 hall.wad /L MAP01 /S3
zeros_refused="Error: maps/MAP02.wad in BIG.PK3 is not a WAD file: it starts with ????, not IWAD or PWAD."
refuses big.pk3 1 "$zeros_refused" /L MAP02
pages_of_atlas big.pk3 "$zeros_refused" MAP01
# The directory after the zeros, as most WADs have it: a zip entry past 64 MiB is
# decompressed again for the level's lumps, not held.
mkdir -p big/maps
mv wads/big-last.wad big/maps/MAP01.wad
(cd big && zip -q -1 ../big-last.pk3 maps/MAP01.wad) || fail "could not pack big-last.pk3"
rm -r big
draws big-last.pk3 hall.wad /L MAP01 /S3
draws big-last.pk3 hall.wad /ALL /S3
memory=

# A method libarchive does not read, a 7z archive cut in half, and encryption.
mkdir -p plain/maps
cp wads/hall.wad plain/maps/MAP01.wad
echo "Read me." >plain/readme.txt
(cd plain && 7z a -tzip -mm=Deflate64 ../deflate64.zip maps/MAP01.wad >/dev/null &&
    7z a -mhe=on -pX ../hidden.pk7 maps >/dev/null &&
    zip -q -r -P secret ../secret.pk3 maps && 7z a -pX ../secret.pk7 maps >/dev/null &&
    zip -q ../readme.pk3 maps/MAP01.wad && zip -q -P secret ../readme.pk3 readme.txt &&
    7z a -pX ../readme.pk7 readme.txt >/dev/null && 7z a ../readme.pk7 maps >/dev/null) ||
    fail "could not pack the encrypted archives"
head -c $(($(stat -c %s names.pk7) / 2)) names.pk7 >cut.pk7
while IFS='|' read -r archive message args; do
    # shellcheck disable=SC2086 # the arguments are words
    refuses "$archive" 1 "$message" $args
done <<'EOF'
deflate64.zip|Error: DEFLATE64.ZIP: entry maps/MAP01.wad is compressed with a method quon cannot read (Unsupported ZIP compression method (9: deflation-64-bit)).|/L MAP01
hidden.pk7|Error: HIDDEN.PK7 is encrypted, which quon does not read.|/L MAP01
hidden.pk7|Error: HIDDEN.PK7 is encrypted, which quon does not read.|/D
secret.pk3|Error: SECRET.PK3: entry maps/MAP01.wad is encrypted, which quon does not read.|/L MAP01
secret.pk7|Error: SECRET.PK7: entry maps/MAP01.wad is encrypted, which quon does not read.|/L MAP01
cut.pk7|Error: CUT.PK7 is damaged (the data ends early).|/L MAP01
EOF
# An encrypted text that the map does not need is no failure.
draws readme.pk3 hall.wad /L MAP01 /S3
draws readme.pk7 hall.wad /ALL /S3

# No level at all: a texture WAD beside a text, and a map in a top folder with another.
mkdir -p bare/mymod/maps bare/extras
cp wads/textures.wad bare/
cp wads/hall.wad bare/mymod/maps/MAP01.wad
echo "Textures." | tee bare/readme.txt >bare/extras/readme.txt
(cd bare && zip -q ../textures.pk3 textures.wad readme.txt && zip -q -r ../two_tops.pk3 mymod extras) ||
    fail "could not pack the archives of no level"
for archive in textures.pk3 two_tops.pk3; do
    refuses "$archive" 1 "Error: ${archive^^} holds no level." /ALL
done

if [[ $failures -ne 0 ]]; then
    echo "$failures failed"
    exit 1
fi
echo "zip- and 7z-made mods: layouts, names, links, large entries, methods and encryption"
