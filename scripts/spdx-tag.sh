#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence tag at the top of every source file that lacks it, or (--check) lists
# those files and fails. Running it again changes nothing.
#
#   scripts/spdx-tag.sh           tag the files
#   scripts/spdx-tag.sh --check   exit 1, naming each file without its tag (make test runs it)
#
# The files: C++ sources and headers under src/, tests/ and bench/ (the fuzz targets and the
# soak included), "// SPDX..." on their first line; the CMake files and the Makefile, "# SPDX..."
# on their first line; the shell scripts and debian/rules, "# SPDX..." right under their "#!" line.
set -euo pipefail
# SPDX_ROOT: another tree to work on (the tests'); the project's own by default.
cd "${SPDX_ROOT:-$(dirname "${BASH_SOURCE[0]}")/..}"
TAG="SPDX-License-Identifier: GPL-3.0-or-later"
check=0
[ "${1:-}" = --check ] && check=1

# Each source file with the comment mark its language uses, one "MARK<tab>PATH" a line.
sources() {
    find src tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -printf '//\t%p\n'
    find cmake -type f -name '*.cmake' -printf '#\t%p\n'
    for f in CMakeLists.txt Makefile; do [ -f "$f" ] && printf '#\t%s\n' "$f"; done
    find scripts -type f -name '*.sh' -printf '#!\t%p\n'
    for f in .ci/run debian/rules; do [ -f "$f" ] && printf '#!\t%s\n' "$f"; done
    return 0
}

missing=0
while IFS=$'\t' read -r mark path; do
    if [ "$mark" = '#!' ]; then line=2; comment='#'; else line=1; comment=$mark; fi
    [ "$(sed -n "${line}p" "$path")" = "$comment $TAG" ] && continue
    if [ "$check" = 1 ]; then
        echo "no licence tag on line $line: $path"
        missing=$((missing + 1))
        continue
    fi
    if [ "$line" = 2 ]; then sed -i "1a $comment $TAG" "$path"
    elif [ -s "$path" ]; then sed -i "1i $comment $TAG" "$path"
    else echo "$comment $TAG" > "$path"
    fi
done < <(sources | LC_ALL=C sort -t$'\t' -k2)
if [ "$check" = 1 ] && [ "$missing" -gt 0 ]; then
    echo "$missing files lack the line \"$TAG\": run scripts/spdx-tag.sh"
    exit 1
fi
exit 0
