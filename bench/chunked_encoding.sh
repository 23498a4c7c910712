#!/usr/bin/env bash
# One long file on two cores: sonavert-cli --jobs 2 encoding a 600 s 44.1 kHz stereo WAV in parallel
# chunks, against the peer tool on one core, for FLAC, Opus, MP3 and AAC; then a batch of three 300 s
# files on two cores, chunked against not chunked (the tail of the batch is where chunking helps).
#
#   bench/chunked_encoding.sh [BUILD_BIN] [FORMATS]   e.g. bench/chunked_encoding.sh build/bin "flac opus"
#
# Two cores are emulated with `taskset -c 0,1`, one core with `taskset -c 0`. Each command runs three
# times, taking turns with its peer; the best time counts. Targets: each format at most 0.6 times its
# peer's time (the limit on two cores is 0.5), the batch of three at most 0.8 times the unchunked batch.
#
# A format's own measurements (the quality at the joins, say) go in bench/chunked_<format>.sh: when
# that file exists, it is run after the format's row with the source, the two outputs and the folder as
# arguments: SOURCE CHUNKED_OUTPUT PEER_OUTPUT WORK_FOLDER.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
formats=${2:-flac opus mp3 aac}
cli=$bin/sonavert-cli
for tool in sox taskset flac opusenc lame ffmpeg; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The command line reads no Config.ini of the user's: every setting comes from its options.
export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$HOME"

# Music-like: pink noise and a sweeping tone, with a slow tremolo, so the encoders work as on music
# and no chunk is easier than another.
make_source() { # SECONDS FILE
    sox -n -r 44100 -c 2 -b 16 "$2" synth "$1" pinknoise synth "$1" sine mix 110-1760 tremolo 0.3 40 \
        gain -n -3
}
make_source 600 "$work/long.wav"

# The format's sonavert-cli options, and its peer's command line from "$src" to "$out".
options() {
    case $1 in
    flac) echo "--format flac --compression 5" ;;
    opus) echo "--format opus --bitrate 128 --vbr on" ;;
    mp3) echo "--format mp3 --bitrate 128 --vbr off" ;;
    aac) echo "--format aac --bitrate 192 --vbr off" ;;
    esac
}
peer() { # FORMAT SRC OUT
    case $1 in
    flac) flac -s -f -5 -o "$3" "$2" ;;
    opus) opusenc --quiet --bitrate 128 "$2" "$3" ;;
    mp3) lame --quiet -q 9 -b 128 --cbr "$2" "$3" ;;
    aac) ffmpeg -v error -y -threads 1 -i "$2" -c:a aac -b:a 192k "$3" ;;
    esac
}
extension() { case $1 in aac) echo m4a ;; *) echo "$1" ;; esac; }

now() { date +%s.%N; }
# Seconds of the best of three runs of "$@".
best_of_three() {
    local best=""
    for _ in 1 2 3; do
        local start end took
        start=$(now)
        "$@" >/dev/null
        end=$(now)
        took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
        if [[ -z $best ]] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
    done
    echo "$best"
}

sonavert() { # CORES OUTFOLDER CHUNKED FORMAT FILES...
    local cores=$1 out=$2 chunked=$3 format=$4
    shift 4
    rm -rf "$out"
    # shellcheck disable=SC2046
    taskset -c "$cores" "$cli" --quiet --jobs 2 --chunked "$chunked" $(options "$format") --out "$out" "$@"
}
peer_once() { # FORMAT OUT
    rm -f "$2"
    taskset -c 0 bash -c "$(declare -f peer); peer $1 '$work/long.wav' '$2'"
}

# "one stream s" is sonavert-cli itself with --chunked off on one core, for comparison.
printf '%-6s %12s %12s %12s %8s %8s\n' format "sonavert s" "one stream s" "peer s" ratio target
status=0
for format in $formats; do
    ext=$(extension "$format")
    ours=$(best_of_three sonavert 0,1 "$work/out-$format" on "$format" "$work/long.wav")
    alone=$(best_of_three sonavert 0 "$work/alone-$format" off "$format" "$work/long.wav")
    theirs=$(best_of_three peer_once "$format" "$work/peer.$ext")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
    verdict=ok
    awk -v r="$ratio" 'BEGIN { exit !(r <= 0.6) }' || { verdict=MISSED; status=1; }
    printf '%-6s %12.2f %12.2f %12.2f %8.2f %8s %s\n' "$format" "$ours" "$alone" "$theirs" "$ratio" 0.6 "$verdict"
    if [[ -x $here/chunked_$format.sh ]]; then
        "$here/chunked_$format.sh" "$work/long.wav" "$work/out-$format/long.$ext" "$work/peer.$ext" "$work"
    fi
done

# The batch of three: the last file starts while the second still converts, and takes over its core.
for i in 1 2 3; do make_source 300 "$work/batch$i.wav"; done
batch=("$work/batch1.wav" "$work/batch2.wav" "$work/batch3.wav")
echo
printf '%-22s %12s %12s %8s %8s\n' "three 300 s files" "chunked s" "one each s" ratio target
for format in $formats; do
    on=$(best_of_three sonavert 0,1 "$work/batch-on" on "$format" "${batch[@]}")
    off=$(best_of_three sonavert 0,1 "$work/batch-off" off "$format" "${batch[@]}")
    ratio=$(awk -v a="$on" -v b="$off" 'BEGIN { print a / b }')
    verdict=ok
    awk -v r="$ratio" 'BEGIN { exit !(r <= 0.8) }' || { verdict=MISSED; status=1; }
    printf '%-22s %12.2f %12.2f %8.2f %8s %s\n' "$format" "$on" "$off" "$ratio" 0.8 "$verdict"
done
exit $status
