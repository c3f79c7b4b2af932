#!/bin/sh
# Remakes the sample level and its expected documents from the current build.
# Run from the project root after a deliberate change: tests/data/regenerate.sh [build]
set -eu
build=${1:-build}
"$build/make_sample_wad" examples/sample.wad
"$build/make_sample_wad" examples/sample-hexen.wad hexen
"$build/make_sample_wad" examples/sample-udmf.wad udmf
cd examples
"../$build/quon" /W sample.wad > ../tests/data/sample.ps
"../$build/quon" /W sample.wad /S1 /S3 /S4 /MUL > ../tests/data/sample_things.ps
"../$build/quon" /W sample-udmf.wad /S1 /S3 /S4 /MUL > ../tests/data/sample_udmf_things.ps
