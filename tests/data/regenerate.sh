#!/bin/sh
# Remakes the sample level, the keys level and the expected documents from the current build.
# Run from the project root after a deliberate change: tests/data/regenerate.sh [build]
set -eu
build=${1:-build}
"$build/make_sample_wad" examples/sample.wad
"$build/make_sample_wad" examples/sample-hexen.wad hexen
"$build/make_sample_wad" examples/sample-udmf.wad udmf
"$build/make_sample_wad" examples/keys.wad doom keys
"$build/make_sample_wad" examples/keys-hexen.wad hexen keys
"$build/make_sample_wad" examples/keys-udmf.wad udmf keys
cd examples
"../$build/quon" /W sample.wad > ../tests/data/sample.ps
"../$build/quon" /W sample.wad /S1 /S3 /S4 /MUL > ../tests/data/sample_things.ps
"../$build/quon" /W sample-udmf.wad /S1 /S3 /S4 /MUL > ../tests/data/sample_udmf_things.ps
