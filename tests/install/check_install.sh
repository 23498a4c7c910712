#!/usr/bin/env bash
# Installs a finished build into temporary folders and checks the installation the way a user meets it:
# the program folder under lib/sonavert with the commands linked from bin, conversions run through the
# link by a user with no registration of their own (decoded afterwards with ffprobe and ffmpeg), the
# installation's component registry with DESTDIR, the desktop files against their validators, the
# icons, man pages and bash completion against `sonavert-cli --help`, and the Debian package.
#   check_install.sh BUILD_FOLDER PROJECT_VERSION
set -uo pipefail

build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

pass() { echo "ok    $1"; }
fail() {
    echo "FAIL  $1" >&2
    failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
    local description=$1
    shift
    if "$@"; then pass "$description"; else fail "$description"; fi
}
# same GOT EXPECTED: equal texts, or the difference shown.
same() { [[ $1 == "$2" ]] || { diff <(echo "$2") <(echo "$1") | sed 's/^/      /' >&2; false; }; }

# The codec name and the duration in milliseconds of a file's first audio stream, decoded by FFmpeg.
probe() {
    ffprobe -v error -select_streams a:0 -show_entries stream=codec_name:format=duration -of csv=p=0 "$1" |
        tr '\n' ' ' | awk '{ printf "%s %d", $1, $2 * 1000 }'
}
decodes_cleanly() { [[ -z $(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1) ]]; }

program_files=(sonavert sonavert-cli mendkit sonavert-regsvr lame_enc.so NCTWMAFile2.dll Sonavert.prx Help.html
    Components.ini)
commands=(sonavert sonavert-cli mendkit)

check_layout() { # PREFIX_ON_DISK
    local root=$1 file
    for file in "${program_files[@]}"; do
        [[ -f $root/lib/sonavert/$file ]] || { echo "      missing lib/sonavert/$file" >&2; return 1; }
    done
    for file in "${commands[@]}"; do
        [[ -L $root/bin/$file && $(readlink "$root/bin/$file") == "../lib/sonavert/$file" ]] ||
            { echo "      bin/$file is not a link to ../lib/sonavert/$file" >&2; return 1; }
    done
    # The registration tool is Mendkit's, found beside it; it is no command of its own.
    [[ ! -e $root/bin/sonavert-regsvr ]]
}

recorded_component() { # REGISTRY_FILE: the path it records for the WMA class
    sed -n 's/^%7B6ED74AE3-8066-4385-AABA-243E033F75A3%7D="\(.*\)"$/\1/p' "$1"
}

# --- An installation under a prefix whose name needs quoting, run from there -----------------------
prefix="$work/pre fix, ä"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install"
    exit 1
fi
check "the program folder in lib/sonavert, the commands linked from bin" check_layout "$prefix"
check "the installation's registry records the installed component" \
    same "$(recorded_component "$prefix/lib/sonavert/Components.ini")" "$prefix/lib/sonavert/NCTWMAFile2.dll"

no_run_path() {
    local file
    for file in "$prefix"/lib/sonavert/*; do
        if readelf -h "$file" >/dev/null 2>&1 && readelf -d "$file" | grep -qE 'RPATH|RUNPATH'; then
            echo "      $file: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')" >&2
            return 1
        fi
    done
}
check "no installed program or library searches libraries in the build" no_run_path

# A user who never ran the build or Mendkit: nothing in their settings folder.
home="$work/home"
mkdir -p "$home" "$work/in"
cli() {
    (cd "$work" && env -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        "$prefix/bin/sonavert-cli" --quiet "$@")
}
sox -n -r 44100 -c 2 -b 16 "$work/in/tone.wav" synth 1 sine 440
lame --quiet -b 128 "$work/in/tone.wav" "$work/in/lame.mp3"

convert_case() { # FORMAT SOURCE OUTPUT CODEC
    local format=$1 source=$2 output=$3 codec=$4 errors duration
    errors=$(cli --format "$format" --out "$work/out" "$work/in/$source" 2>&1 >/dev/null) ||
        { echo "      exit $?: $errors" >&2; return 1; }
    [[ -z $errors ]] || { echo "      $errors" >&2; return 1; }
    read -r found duration <<<"$(probe "$work/out/$output")"
    [[ $found == "$codec" ]] || { echo "      $output holds $found, not $codec" >&2; return 1; }
    ((duration >= 950 && duration <= 1150)) || { echo "      $output lasts $duration ms" >&2; return 1; }
    decodes_cleanly "$work/out/$output"
}
check "WAV to MP3 through bin/sonavert-cli" convert_case mp3 tone.wav tone.mp3 mp3
check "WAV to WMA through bin/sonavert-cli" convert_case wma tone.wav tone.wma wmav2
check "MP3 to Ogg Vorbis through bin/sonavert-cli" convert_case ogg lame.mp3 lame.ogg vorbis
check "converting registers nothing for the user" test ! -e "$home/.config/Sonavert/Components.ini"

without_installation_registry() {
    local errors status
    mv "$prefix/lib/sonavert/Components.ini" "$work/Components.ini"
    errors=$(cli --format wma --out "$work/unregistered" "$work/in/tone.wav" 2>&1 >/dev/null)
    status=$?
    mv "$work/Components.ini" "$prefix/lib/sonavert/Components.ini"
    [[ $status -eq 1 && $errors == *'Run "mendkit" to fix it.'* ]] || { echo "      exit $status: $errors" >&2; false; }
}
check "without the installation's registry WMA fails and names mendkit" without_installation_registry

# --- DESTDIR: the files land under it, the registry records where they will be ------------------------
stage="$work/stage"
if DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1; then
    check "a DESTDIR installation has the same layout" check_layout "$stage/usr"
    check "a DESTDIR installation records the final path" \
        same "$(recorded_component "$stage/usr/lib/sonavert/Components.ini")" /usr/lib/sonavert/NCTWMAFile2.dll
else
    cat "$work/stage.log" >&2
    fail "DESTDIR=... cmake --install"
fi

# --- Desktop entry, AppStream metainfo, icons -------------------------------------------------------
desktop="$prefix/share/applications/sonavert.desktop"
metainfo="$prefix/share/metainfo/com.brisklyn.sonavert.metainfo.xml"
check "desktop-file-validate accepts sonavert.desktop" desktop-file-validate "$desktop"
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
check "the desktop entry starts an installed command" \
    test -x "$prefix/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
check "the metainfo launches the installed desktop entry" \
    grep -q '<launchable type="desktop-id">sonavert.desktop</launchable>' "$metainfo"
check "the desktop entry opens folders too" grep -q '^MimeType=.*inode/directory;' "$desktop"
# "Convert with Sonavert" in Dolphin (a service menu, executable as KIO requires of one) and Nemo (an
# action), each starting the installed command with the selection, as the menu entry does.
servicemenu="$prefix/share/kio/servicemenus/sonavert-convert.desktop"
nemoaction="$prefix/share/nemo/actions/sonavert-convert.nemo_action"
file_manager_menus() {
    [[ -x $servicemenu && -f $nemoaction ]] || return 1
    grep -qx 'Name=Convert with Sonavert' "$servicemenu" && grep -qx 'Exec=sonavert %F' "$servicemenu" &&
        grep -qx 'Name=Convert with Sonavert' "$nemoaction" && grep -qx 'Exec=sonavert %F' "$nemoaction" &&
        grep -q '^MimeType=.*inode/directory;' "$servicemenu" && grep -q '^Extensions=.*dir;' "$nemoaction" &&
        test -x "$prefix/bin/sonavert"
}
check "Dolphin's service menu and Nemo's action convert the selection with Sonavert" file_manager_menus
icon_sizes() {
    local size icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || return 1
    for size in 16 22 24 32 48 64 128 256; do
        same "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 \
            "$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png")" "$size,$size" || return 1
    done
}
check "the theme icon in every size, each drawn at its size" icon_sizes

# --- Man pages and completion, against the options sonavert-cli itself lists ------------------------
help=$("$prefix/bin/sonavert-cli" --help)
mapfile -t options < <(grep -oE '^  --[a-z0-9-]*' <<<"$help" | sed 's/^  //')
check "--help lists options" test "${#options[@]}" -ge 10
man_page_clean() { # PAGE: valid gzip, no groff warnings
    local warnings
    warnings=$(zcat "$1" | groff -man -ww -z 2>&1) && [[ -z $warnings ]] || { echo "      $warnings" >&2; false; }
}
for page in sonavert sonavert-cli mendkit; do
    check "man page $page.1 formats without warnings" man_page_clean "$prefix/share/man/man1/$page.1.gz"
done
man_page_has_options() {
    local text option
    text=$(zcat "$prefix/share/man/man1/sonavert-cli.1.gz" | groff -man -Tascii -P-cbou 2>/dev/null)
    for option in "${options[@]}"; do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" || { echo "      no $option" >&2; return 1; }
    done
}
check "sonavert-cli.1 describes every option" man_page_has_options

completion="$prefix/share/bash-completion/completions/sonavert-cli"
complete_words() { # WORDS... (the last one is being completed): the candidates, one a line, sorted
    (cd "$work/in" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _sonavert_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" sonavert-cli "$@" | sort)
}
help_values() { # OPTION: the values --help shows as a|b|c, one a line, sorted
    grep -oE "^  $1 [a-z0-9|]+" <<<"$help" | cut -d' ' -f4 | tr '|' '\n' | sort
}
check "completion offers exactly the options of --help" \
    same "$(complete_words -)" "$(printf '%s\n' "${options[@]}" | sort)"
for option in --format --channels --wav-format; do
    check "completion offers the values of $option" same "$(complete_words "$option" "")" "$(help_values $option)"
done
check "completion offers a value after --rate=" same "$(complete_words --rate = 4 | tr '\n' ' ')" "44100 48000 "
check "completion offers files, spaces and all" same "$(complete_words --format mp3 to)" "tone.wav"
check "completion offers files after --" same "$(complete_words -- --f)" ""

# --- The Debian package ---------------------------------------------------------------------------
if cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/package/sonavert_*.deb)
    echo "      $(basename "$deb"): $(stat -c %s "$deb") bytes"
    listing=$(dpkg-deb -c "$deb" | awk '{ print $6 ($7 ? " " $7 " " $8 : "") }')
    package_holds() {
        local entry
        for entry in "${program_files[@]/#/./usr/lib/sonavert/}" \
            "./usr/bin/sonavert -> ../lib/sonavert/sonavert" \
            "./usr/bin/sonavert-cli -> ../lib/sonavert/sonavert-cli" \
            "./usr/bin/mendkit -> ../lib/sonavert/mendkit" \
            ./usr/share/applications/sonavert.desktop \
            ./usr/share/kio/servicemenus/sonavert-convert.desktop \
            ./usr/share/nemo/actions/sonavert-convert.nemo_action \
            ./usr/share/metainfo/com.brisklyn.sonavert.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/sonavert.svg \
            ./usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/sonavert.png \
            ./usr/share/man/man1/{sonavert,sonavert-cli,mendkit}.1.gz \
            ./usr/share/bash-completion/completions/sonavert-cli; do
            grep -qxF -- "$entry" <<<"$listing" || { echo "      the package lacks $entry" >&2; return 1; }
        done
    }
    check "the package holds the program folder, links and desktop files" package_holds
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "      Depends: $depends"
    computed_depends() {
        local library
        for library in libqt6core6 libqt6widgets6 libqt6svg6 libmp3lame0 libavcodec libmpg123; do
            [[ $depends == *"$library"* ]] || { echo "      Depends lacks $library" >&2; return 1; }
        done
    }
    check "the package's Depends are computed from its libraries" computed_depends
    check "the package recommends Qt's Wayland platform" grep -qw qt6-wayland <<<"$(dpkg-deb -f "$deb" Recommends)"
    check "the package is sonavert in section sound" \
        same "$(dpkg-deb -f "$deb" Package Section | tr '\n' ' ')" "Package: sonavert Section: sound "
    check "the package's version is the project's" same "$(dpkg-deb -f "$deb" Version)" "$version"
    dpkg-deb -x "$deb" "$work/unpacked"
    check "the package's registry records the /usr path" \
        same "$(recorded_component "$work/unpacked/usr/lib/sonavert/Components.ini")" /usr/lib/sonavert/NCTWMAFile2.dll
else
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB"
fi

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
