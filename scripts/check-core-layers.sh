#!/usr/bin/env bash
# Fails when folders of core/ include each other, directly or round a longer loop, so that each
# folder builds on the ones below it only. Prints the folder graph it checked.
set -euo pipefail
cd "$(dirname "$0")/.."

edges=$(grep -rEo '#include "core/[A-Za-z0-9_]+/' core \
    | sed -E 's#^core/([^/]+)/[^:]*:\#include "core/([^/]+)/#\1 \2#' | sort -u)
echo "$edges" | awk '$1 != $2 { print "core/" $1 " -> core/" $2 }'
# tsort takes "a a" as a lone node and fails on any loop between different nodes.
echo "$edges" | tsort > /dev/null
