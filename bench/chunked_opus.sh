#!/usr/bin/env bash
# Opus's own measurements after its row of bench/chunked_encoding.sh: the chunked output against a
# single-stream encode of ours and against opusenc's, by decoded length (to the sample, at 48 kHz) and
# by the peak difference at the joins against elsewhere (bench_chunk_joins), and opusinfo's verdict.
#
#   bench/chunked_opus.sh SOURCE CHUNKED_OUTPUT PEER_OUTPUT WORK_FOLDER   (SONAVERT_BIN: build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${SONAVERT_BIN:-$here/../build/bin}" && pwd)
src=$1 chunked=$2 peer=$3 work=$4
out=$work/opus-joins
rm -rf "$out" && mkdir -p "$out"
"$bin/sonavert-cli" --quiet --chunked off --format opus --bitrate 128 --vbr on --out "$out/single" "$src"
single=$out/single/$(basename "${src%.*}").opus

frames=$(soxi -s "$src")
rate=$(soxi -r "$src")
channels=$(soxi -c "$src")
expected=$(((frames * 48000 + rate - 1) / rate))
for name in chunked single peer; do
    opusdec --quiet --float --rate 48000 --force-wav "${!name}" "$out/$name.wav" 2>/dev/null
done
printf 'opus decoded frames: chunked %s, single %s, opusenc %s, the source at 48 kHz %s\n' \
    "$(soxi -s "$out/chunked.wav")" "$(soxi -s "$out/single.wav")" "$(soxi -s "$out/peer.wav")" "$expected"
if opusinfo "$chunked" 2>&1 | grep -qE 'WARNING|ERROR'; then
    echo "opusinfo finds fault with the chunked output:"
    opusinfo "$chunked" 2>&1 | grep -E 'WARNING|ERROR' | head -5
else
    echo "opusinfo: no warnings"
fi
"$bin/bench_chunk_joins" opus "$rate" "$channels" "$out/single.wav" "$out/chunked.wav"
