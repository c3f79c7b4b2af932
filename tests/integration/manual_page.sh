#!/bin/bash
# The manual page renders with man, with no warning from the formatter.
#   manual_page.sh quon.1
set -uo pipefail
if ! command -v man >/dev/null; then
    echo "SKIP: man is not installed"
    exit 77
fi
page=$1
rendered=$(MANWIDTH=80 man --warnings=w -E UTF-8 -l "$page" 2>"${TMPDIR:-/tmp}/quon-man-warnings.$$")
status=$?
warnings=$(cat "${TMPDIR:-/tmp}/quon-man-warnings.$$")
rm -f "${TMPDIR:-/tmp}/quon-man-warnings.$$"
if [[ $status -ne 0 || -n $warnings ]]; then
    echo "FAIL: man exited $status with: $warnings"
    exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    if ! grep -q "^$section" <<<"$rendered"; then
        echo "FAIL: no $section section"
        exit 1
    fi
done
echo "manual page: $(wc -l <<<"$rendered") lines, no warnings"
