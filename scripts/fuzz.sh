#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/, makes their seed corpora with the peer tools and the
# shipped files, and runs each target in turn. Fails when a target finds a crash, a hang, a leak or a
# broken property; the input is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   open-ended: SECONDS (default 30) per target from its growing
#                                           corpus, e.g. scripts/fuzz.sh 600 wma_reader_fuzzer
#   scripts/fuzz.sh --check [TARGET...]     what the test command runs: every seed and every stored
#                                           regression input (fuzz/regressions/TARGET/), then a fixed
#                                           number of inputs mutated from a fixed random seed (FUZZ_RUNS,
#                                           else 10000, or 1000 for the profile reader, which runs some
#                                           twenty inputs a second, and 2000 for WavPack's reader), so
#                                           the same sources always run the
#                                           same inputs
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
seconds=30
if [[ ${1:-} == --check ]]; then
    check=1
    shift
elif [[ $# -gt 0 ]]; then
    seconds=$1
    shift
fi
dir=build-fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(media_info_reader_wav_fuzzer media_info_reader_mp3_fuzzer media_info_reader_ogg_fuzzer
        media_info_reader_wma_fuzzer wma_reader_fuzzer wma_profiles_fuzzer config_ini_fuzzer
        component_registry_fuzzer media_info_reader_flac_fuzzer media_info_reader_opus_fuzzer
        media_info_reader_m4a_fuzzer cue_sheet_fuzzer media_info_reader_wv_fuzzer media_info_reader_aiff_fuzzer
        media_info_reader_mka_fuzzer media_info_reader_dsf_fuzzer)
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSONAVERT_ENGINE_ONLY=ON \
    -DSONAVERT_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" --target "${targets[@]}"

# Seeds: small real files of each kind, made once. Short and low-rate, so the fuzzer's inputs stay small.
seeds=$dir/seeds
if [[ ! -f $seeds/done ]]; then
    rm -rf "$seeds"
    mkdir -p "$seeds"/{wav,mp3,ogg,wma,prx,ini,registry}
    quiet=(-nostdin -loglevel error -y)
    sox -n -r 8000 -c 1 -b 16 "$seeds/wav/pcm16.wav" synth 0.05 sine 440
    sox -n -r 11025 -c 2 -b 8 -e unsigned "$seeds/wav/pcm8.wav" synth 0.05 sine 440
    sox -n -r 8000 -c 1 -b 32 -e float "$seeds/wav/float.wav" synth 0.05 sine 440
    sox -n -r 8000 -c 1 -e u-law "$seeds/wav/ulaw.wav" synth 0.05 sine 440
    ffmpeg "${quiet[@]}" -i "$seeds/wav/pcm16.wav" -metadata title=Tone -metadata artist=Sonavert \
        "$seeds/wav/info.wav"
    lame --quiet -b 8 "$seeds/wav/pcm16.wav" "$seeds/mp3/plain.mp3"
    lame --quiet -b 16 --add-id3v2 --tt Tone --ta Sonavert --tl Album --tn 3/12 --tg Rock \
        "$seeds/wav/pcm8.wav" "$seeds/mp3/tagged.mp3"
    oggenc -Q -q 0 -o "$seeds/ogg/plain.ogg" "$seeds/wav/pcm16.wav"
    oggenc -Q -q 0 -t Tone -a Sonavert -l Album -N 3 -G Rock -c "ALBUMARTIST=Various" \
        -o "$seeds/ogg/tagged.ogg" "$seeds/wav/pcm8.wav"
    ffmpeg "${quiet[@]}" -i "$seeds/wav/pcm16.wav" -c:a wmav2 -b:a 32k "$seeds/wma/v2.wma"
    ffmpeg "${quiet[@]}" -i "$seeds/wav/pcm8.wav" -c:a wmav1 -b:a 32k -metadata title=Tone \
        -metadata artist=Sonavert -metadata album=Album -metadata genre=Rock -metadata track=3 \
        "$seeds/wma/v1-tagged.wma"
    cp platform/wma_component/Sonavert.prx "$seeds/prx/"
    printf '%s\n' '[OUTPUT]' 'OutputFormat=3' 'SameAsSrc=1' 'Filter=7' 'DesDir=/home/me/Music/' \
        'LastDir=/home/me/' '[WAV]' 'SubFormat=0' 'Freq=8' 'Channel=2' '[MP3]' 'LameBits=11' \
        'LameChannel=3' 'Freq=9' '[WMA]' 'Profile=47' '[OGG]' 'Channel=1' 'Freq=4' \
        'QualityCompression=-1' >"$seeds/ini/Config.ini"
    printf '%s\n' '[Classes]' '%7B6ED74AE3-8066-4385-AABA-243E033F75A3%7D=/opt/sonavert/bin/NCTWMAFile2.dll' \
        >"$seeds/registry/Components.ini"
    touch "$seeds/done"
fi
# Seeds of formats added later, for corpora made before them.
if [[ ! -d $seeds/flac ]]; then
    mkdir -p "$seeds/flac"
    flac -s -0 -o "$seeds/flac/plain.flac" "$seeds/wav/pcm16.wav"
    flac -s -0 -T TITLE=Tone -T ARTIST=Sonavert -T "ALBUM ARTIST=Various" -o "$seeds/flac/tagged.flac" \
        "$seeds/wav/pcm8.wav"
fi
# FLAC files that carry their cue sheet: a CUESHEET block (sample numbers, as the flac tool reads them
# for a file that is no CD) and a CUESHEET comment (CD frames) with a ripper's title tag.
if [[ ! -f $seeds/flac/cuesheet-block.flac ]]; then
    printf '%s\n' 'FILE "x.wav" WAVE' '  TRACK 01 AUDIO' '    INDEX 01 0' '  TRACK 02 AUDIO' '    INDEX 00 100' \
        '    INDEX 01 150' '  TRACK 03 AUDIO' '    INDEX 01 300' >"$seeds/samples.cue"
    flac -s -0 --cuesheet="$seeds/samples.cue" -o "$seeds/flac/cuesheet-block.flac" "$seeds/wav/pcm16.wav"
    printf '%s\n' 'TITLE "Album"' 'FILE "x.wav" WAVE' '  TRACK 01 AUDIO' '    TITLE "One"' '    INDEX 01 00:00:00' \
        '  TRACK 02 AUDIO' '    INDEX 01 00:00:02' >"$seeds/frames.cue"
    flac -s -0 -o "$seeds/flac/cuesheet-comment.flac" "$seeds/wav/pcm16.wav"
    metaflac --set-tag-from-file="CUESHEET=$seeds/frames.cue" --set-tag=CUE_TRACK02_TITLE=Two \
        "$seeds/flac/cuesheet-comment.flac"
    rm "$seeds/samples.cue" "$seeds/frames.cue"
fi
if [[ ! -d $seeds/m4a ]]; then
    mkdir -p "$seeds/m4a"
    ffmpeg -nostdin -loglevel error -y -i "$seeds/wav/pcm16.wav" -c:a aac -b:a 16k "$seeds/m4a/aac.m4a"
    ffmpeg -nostdin -loglevel error -y -i "$seeds/wav/pcm8.wav" -c:a alac -metadata title=Tone -metadata artist=Sonavert \
        "$seeds/m4a/alac-tagged.m4a"
fi
if [[ ! -d $seeds/opus ]]; then
    mkdir -p "$seeds/opus"
    opusenc --quiet --bitrate 16 "$seeds/wav/pcm16.wav" "$seeds/opus/plain.opus"
    opusenc --quiet --bitrate 16 --title Tone --artist Sonavert --album Album --comment "ALBUMARTIST=Various" \
        "$seeds/wav/pcm8.wav" "$seeds/opus/tagged.opus"
fi

# The other audio: WavPack with an APE tag, AIFF with ID3v2, Matroska audio with its tags, and a DSF
# file of one block per channel (no tool writes DSD: its header is written here, its bits are a
# silence pattern).
if [[ ! -d $seeds/dsf ]]; then
    mkdir -p "$seeds"/{wv,aiff,mka,dsf}
    wavpack -q -w Title=Tone -w Artist=Sonavert "$seeds/wav/pcm16.wav" -o "$seeds/wv/tagged.wv"
    ffmpeg -nostdin -loglevel error -y -i "$seeds/wav/pcm8.wav" -c:a wavpack "$seeds/wv/plain.wv"
    ffmpeg -nostdin -loglevel error -y -i "$seeds/wav/pcm16.wav" -write_id3v2 1 -metadata title=Tone \
        -metadata artist=Sonavert "$seeds/aiff/tagged.aiff"
    ffmpeg -nostdin -loglevel error -y -i "$seeds/wav/pcm16.wav" -c:a flac -metadata title=Tone \
        -metadata artist=Sonavert "$seeds/mka/flac.mka"
    ffmpeg -nostdin -loglevel error -y -i "$seeds/wav/pcm8.wav" -c:a libopus -b:a 16k "$seeds/mka/opus.mka"
    python3 -c '
import struct, sys
block = 4096
data = bytes([0x69]) * (2 * block)
fmt = b"fmt " + struct.pack("<QIIIIIIQII", 52, 1, 0, 2, 2, 2822400, 1, block * 8, block, 0)
chunk = b"data" + struct.pack("<Q", 12 + len(data)) + data
sys.stdout.buffer.write(b"DSD " + struct.pack("<QQQ", 28, 28 + len(fmt) + len(chunk), 0) + fmt + chunk)
' >"$seeds/dsf/silence.dsf"
fi

if [[ ! -d $seeds/cue ]]; then
    mkdir -p "$seeds/cue"
    printf '%s\r\n' 'REM GENRE "Ambient"' 'REM DATE 2024' 'REM DISCNUMBER 1' 'PERFORMER "Sonavert"' \
        'TITLE "Album"' 'FILE "image.wav" WAVE' '  TRACK 01 AUDIO' '    TITLE "One"' '    INDEX 01 00:00:00' \
        '  TRACK 02 AUDIO' '    TITLE "Two"' '    INDEX 00 00:00:30' '    INDEX 01 00:00:40' >"$seeds/cue/album.cue"
    printf '%s\n' 'FILE "gone.flac" FLAC' '  TRACK 01 AUDIO' '    INDEX 01 00:00:00' 'FILE "image.wav" WAVE' \
        '  TRACK 02 AUDIO' '    PERFORMER "Someone"' '    INDEX 01 00:00:10' >"$seeds/cue/two-files.cue"
fi

seed_folder() {
    case $1 in
    media_info_reader_*_fuzzer) t=${1#media_info_reader_}; echo "$seeds/${t%_fuzzer}" ;;
    wma_reader_fuzzer) echo "$seeds/wma" ;;
    wma_profiles_fuzzer) echo "$seeds/prx" ;;
    config_ini_fuzzer) echo "$seeds/ini" ;;
    component_registry_fuzzer) echo "$seeds/registry" ;;
    cue_sheet_fuzzer) echo "$seeds/cue" ;;
    esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$dir/artifacts"
for target in "${targets[@]}"; do
    regressions=fuzz/regressions/$target
    if ((check)); then
        # New inputs go to a scratch folder, so each run starts from the same corpus.
        corpus=$dir/check-corpus/$target
        rm -rf "$corpus"
        mkdir -p "$corpus"
        runs=${FUZZ_RUNS:-10000}
        [[ -z ${FUZZ_RUNS:-} && $target == wma_profiles_fuzzer ]] && runs=1000
        # FFmpeg's WavPack demuxer takes a mutated block's size at its word, some hundred inputs a second.
        [[ -z ${FUZZ_RUNS:-} && $target == media_info_reader_wv_fuzzer ]] && runs=2000
        limits=(-runs="$runs" -seed=1)
        echo "== $target: seeds, regressions and $runs runs"
    else
        corpus=$dir/corpus/$target
        mkdir -p "$corpus"
        limits=(-max_total_time="$seconds")
        echo "== $target: ${seconds} s"
    fi
    inputs=("$corpus" "$(seed_folder "$target")")
    [[ -d $regressions ]] && inputs+=("$regressions")
    "$dir/fuzz/$target" "${limits[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/$target-" "${inputs[@]}" >"$dir/artifacts/$target.log" 2>&1 || {
        tail -n 60 "$dir/artifacts/$target.log"
        echo "$target found a fault; the input is in $dir/artifacts/" >&2
        exit 1
    }
    grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units' "$dir/artifacts/$target.log" || true
done
