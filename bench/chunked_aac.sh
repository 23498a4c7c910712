#!/usr/bin/env bash
# AAC's own measurements after its row of bench/chunked_encoding.sh: the chunked output against a
# single-stream encode of ours and against ffmpeg's, by decoded length (ours reads the edit list to the
# sample) and by the peak difference at the joins against elsewhere (bench_chunk_joins).
#
#   bench/chunked_aac.sh SOURCE CHUNKED_OUTPUT PEER_OUTPUT WORK_FOLDER   (SONAVERT_BIN: build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${SONAVERT_BIN:-$here/../build/bin}" && pwd)
src=$1 chunked=$2 peer=$3 work=$4
out=$work/aac-joins
rm -rf "$out" && mkdir -p "$out"
"$bin/sonavert-cli" --quiet --chunked off --format aac --bitrate 192 --vbr off --out "$out/single" "$src"
single=$out/single/$(basename "${src%.*}").m4a

rate=$(soxi -r "$src")
channels=$(soxi -c "$src")
lengths=()
for name in chunked single peer; do
    mkdir -p "$out/$name-wav"
    "$bin/sonavert-cli" --quiet --format wav --out "$out/$name-wav" "${!name}"
    lengths+=("$(soxi -s "$out/$name-wav/"*.wav)")
    # FFmpeg's float decode for the difference; it keeps the padding at the end, alike in both.
    ffmpeg -v error -y -i "${!name}" -c:a pcm_f32le "$out/$name.wav"
done
printf 'aac decoded frames: chunked %s, single %s, ffmpeg'"'"'s %s, the source %s\n' \
    "${lengths[0]}" "${lengths[1]}" "${lengths[2]}" "$(soxi -s "$src")"
"$bin/bench_chunk_joins" aac "$rate" "$channels" "$out/single.wav" "$out/chunked.wav"
