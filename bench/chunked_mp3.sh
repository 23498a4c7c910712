#!/usr/bin/env bash
# The MP3 row's own measurements, run by bench/chunked_encoding.sh after it:
#
#   bench/chunked_mp3.sh SOURCE CHUNKED_OUTPUT PEER_OUTPUT WORK_FOLDER
#
# Against sonavert's single stream of the same source (WORK_FOLDER/alone-mp3/long.mp3, left there by the
# row's --chunked off runs): the decoded lengths (mpg123, gapless), the header frame's frame count
# against the frames ffprobe counts, and the quality at the joins: the peak of the difference between
# the chunked and the single-stream decodes in the two frames either side of each join, against the same
# measure halfway between joins. Two encodes of the same audio differ by their quantisation noise; a
# fault at a join stands out far above it.
set -euo pipefail
source=$1 chunked=$2 work=$4
single=$work/alone-mp3/long.mp3
chunk=$((1152 * 256)) margin=$((1152 * 2)) delays=$((576 + 529)) window=$((2 * 1152))
[[ -f $single ]] || { echo "mp3: no single-stream output at $single" >&2; exit 1; }

mpg123 -q -w "$work/mp3-chunked.wav" "$chunked"
mpg123 -q -w "$work/mp3-single.wav" "$single"
echo "mp3: samples: source $(soxi -s "$source"), chunked $(soxi -s "$work/mp3-chunked.wav"), single stream $(soxi -s "$work/mp3-single.wav")"

# The header frame's count: big-endian after "Xing"/"Info" and its flags (the output has no ID3 tag).
header_frames=$(od -An -tu1 -j44 -N4 "$chunked" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
frames=$(ffprobe -v error -count_frames -select_streams a -show_entries stream=nb_read_frames -of csv=p=0 "$chunked")
echo "mp3: header frame counts $header_frames frames, ffprobe reads $frames"

sox -m -v 1 "$work/mp3-chunked.wav" -v -1 "$work/mp3-single.wav" -b 24 "$work/mp3-difference.wav"
total=$(soxi -s "$work/mp3-difference.wav")
peak_at() { # FIRST_SAMPLE: the difference's peak in dBFS over `window` samples either side
    local from=$(($1 - window))
    ((from >= 0 && from + 2 * window <= total)) || return 0
    sox "$work/mp3-difference.wav" -n trim "${from}s" "$((2 * window))s" stats 2>&1 |
        awk '/Pk lev dB/ { print ($4 == "-inf" ? -200 : $4) }'
}
joins=() elsewhere=()
for ((start = chunk; start < total; start += chunk)); do
    at=$((start - margin - delays))
    joins+=("$(peak_at "$at")")
    elsewhere+=("$(peak_at $((at + chunk / 2)))")
done
summary() { # PEAKS...: count, median and highest, in dBFS (-200: the decodes agree exactly)
    printf '%s\n' "$@" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END {
        printf "%d stretches, median %.1f dBFS, highest %.1f dBFS", NR, v[int((NR + 1) / 2)], v[NR] }'
}
echo "mp3: difference from the single stream at the joins: $(summary "${joins[@]}")"
echo "mp3: difference from the single stream between joins: $(summary "${elsewhere[@]}")"
rm -f "$work/mp3-chunked.wav" "$work/mp3-single.wav" "$work/mp3-difference.wav"
