#!/usr/bin/env bash
# The plug-in on CPUs this machine is not, emulated by qemu-user: one without AVX, one with AVX but
# not AVX2, one with AVX2 whose XSAVE is off (so that the operating system saves no AVX state),
# and one with AVX2. On each, the version of the frame chosen must be the one named below, every
# call sequence and every example's recording must replay to the very output of this machine,
# and the frame's own tests must pass. A choice of the AVX2 version where the CPU lacks it, an
# xgetbv where the CPU has no OSXSAVE, or a wide instruction in the version for every CPU dies of
# an illegal instruction here.
# usage: emulated_cpus.sh SEQDIR EXAMPLESDIR OUTDIR RAILCAB LINUX_REPLAY LINUX_PLUGIN TEST_PROGRAM...
#   each TEST_PROGRAM is a GoogleTest program run whole under every CPU
set -uo pipefail
# A program an emulated CPU stops leaves no core file behind.
ulimit -c 0
seqdir=$1 examples=$2 outdir=$3 railcab=$4 replay=$5 plugin=$6
shift 6
programs=("$@")

# CPU model for qemu-x86_64 -cpu, and the version of the frame it must run.
cpus=(
    "Nehalem SSE2"
    "SandyBridge SSE2"
    "Haswell,-xsave SSE2"
    "Haswell AVX2"
)

qemu=$(command -v qemu-x86_64) || {
    echo "FAIL qemu-x86_64 is missing: install qemu-user (scripts/install-deps.sh does)"
    exit 1
}
rm -rf "$outdir"
mkdir -p "$outdir/native" "$outdir/seq" "$outdir/sim"

# This machine's own outputs, the reference for every emulated CPU.
shopt -s nullglob
seqs=("$seqdir"/*.seq)
for ex in "$examples"/*.toml; do
    name=$(basename "$ex" .toml)
    if ! "$railcab" sim "$ex" --out "$outdir/sim/$name" --record "$outdir/seq/example_$name.seq" \
        >"$outdir/sim/$name.txt" 2>&1; then
        echo "FAIL $name: railcab sim stopped: $(tail -3 "$outdir/sim/$name.txt")"
        exit 1
    fi
    seqs+=("$outdir/seq/example_$name.seq")
done
if ((${#seqs[@]} == 0)); then
    echo "FAIL no call sequences in $seqdir"
    exit 1
fi
for seq in "${seqs[@]}"; do
    name=$(basename "$seq" .seq)
    if ! "$replay" "$seq" --plugin "$plugin" >"$outdir/native/$name.txt" 2>"$outdir/native/$name.err"; then
        echo "FAIL $name: the replay stopped on this machine: $(head -3 "$outdir/native/$name.err")"
        exit 1
    fi
done

failed=0
# one_cpu MODEL VERSION: everything under one emulated CPU; its report in $outdir/MODEL.log.
one_cpu() {
    local model=$1 version=$2 dir=$outdir/$1 ok=1
    mkdir -p "$dir"
    for program in "${programs[@]}"; do
        if ! RAILCAB_EXPECT_FRAME_VERSION=$version "$qemu" -cpu "$model" "$program" \
            >"$dir/$(basename "$program").txt" 2>&1; then
            echo "FAIL $model: $(basename "$program") failed (the $version version expected):"
            grep -E '^\[  FAILED|Failure|Expected|Which is|illegal|Illegal|signal' "$dir/$(basename "$program").txt" | head -8
            tail -2 "$dir/$(basename "$program").txt"
            ok=0
        fi
    done
    for seq in "${seqs[@]}"; do
        local name
        name=$(basename "$seq" .seq)
        "$qemu" -cpu "$model" "$replay" "$seq" --plugin "$plugin" >"$dir/$name.txt" 2>"$dir/$name.err"
        local rc=$?
        if ((rc != 0)); then
            # qemu's own warnings about features it leaves out come first; what stopped it last.
            echo "FAIL $model: $name: the replay stopped with status $rc: $(grep -v 'warning: TCG' "$dir/$name.err" | tail -2)"
            ok=0
        elif ! cmp -s "$outdir/native/$name.txt" "$dir/$name.txt"; then
            echo "FAIL $model: $name differs from this machine's output (files in $dir)"
            diff "$outdir/native/$name.txt" "$dir/$name.txt" | head -6 | cut -c1-200
            ok=0
        fi
    done
    if ((ok == 1)); then
        echo "ok   $model: the $version version, ${#programs[@]} test programs passed, ${#seqs[@]} call sequences identical"
    fi
    ((ok == 1))
}

pids=()
for entry in "${cpus[@]}"; do
    read -r model version <<<"$entry"
    one_cpu "$model" "$version" >"$outdir/$model.log" 2>&1 &
    pids+=($!)
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    read -r model _ <<<"${cpus[$i]}"
    cat "$outdir/$model.log"
done
exit $failed
