#!/bin/sh
# without_popcnt_test.sh QEMU GATE_500 GATE_FULL: runs gate_500 on qemu's oldest x86-64 model,
# which has no POPCNT, so that its load-time choice takes the build without it, and compares its
# sums with gate_full's on trees of up to 500 nodes made here: a chain, a star, two of scattered
# parents and a perfect binary tree. Status 1 and the tree's recipe on the first difference.
qemu=$1 gate_500=$2 gate_full=$3
for recipe in "500 i - 1" "500 1" "500 (i * 7919) % (i - 1) + 1" "70 (i * 31) % (i - 1) + 1" \
    "255 int(i / 2)"; do
    n=${recipe%% *}
    parent=${recipe#* }
    tree=$(awk -v n="$n" "BEGIN { print n; for (i = 2; i <= n; i++) print $parent }")
    a=$(echo "$tree" | "$qemu" -cpu qemu64 "$gate_500")
    b=$(echo "$tree" | "$gate_full")
    if [ -z "$a" ] || [ "$a" != "$b" ]; then
        echo "n = $n, parent of i: $parent: gate_500 without POPCNT printed '$a', gate_full '$b'"
        exit 1
    fi
done
