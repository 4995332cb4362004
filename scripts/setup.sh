#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine, idempotently:
#   - Debian packages (compiler, JUCE's Linux libraries, GoogleTest, Google Benchmark, Xvfb, ccache,
#     locales) and the sv_SE.UTF-8 locale;
#   - JUCE 8.0.6 from Debian's source package (next suite), unpacked with Debian's patches;
#   - Steinberg's VST3 validator, built from Debian's vst3sdk source tarballs.
# JUCE and the validator are cached outside the clone (VELKOR_CACHE, default ~/.cache/velkor), so
# later builds reuse them. Prints the JUCE folder on its last line.
set -euo pipefail

cache=${VELKOR_CACHE:-$HOME/.cache/velkor}
juce_version=8.0.6
juce_dir=$cache/juce-$juce_version
validator_dir=$cache/vst3-validator
source_suite=trixie

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
log() { echo "setup: $*" >&2; }

# --- Debian packages ------------------------------------------------------------------------------
packages=(
    cmake g++ make pkg-config dpkg-dev ca-certificates
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libgl-dev
    libxtst6
    libjpeg-dev libpng-dev zlib1g-dev libflac-dev libvorbis-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core ccache locales
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    sudo_if_needed apt-get update -q >&2
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# --- A decimal-comma locale, so the tests can check that numbers read the same in every locale ---
if ! locale -a 2>/dev/null | grep -ix 'sv_SE\.utf-\?8' >/dev/null; then
    log "generating the sv_SE.UTF-8 locale"
    sudo_if_needed localedef -i sv_SE -c -f UTF-8 sv_SE.UTF-8 >&2
fi

# --- A private apt configuration that sees the next suite's sources -------------------------------
# The mirror comes from the machine's own apt sources, so no host is named here.
mirror_uris() (
    set +o pipefail
    {
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
        cat /etc/apt/sources.list 2>/dev/null | sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p'
    } | awk 'NF && !/-security/ && !seen[$0]++'
)

apt_dir=$cache/apt
apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
)
private_apt_ready=0
prepare_private_apt() {
    [ $private_apt_ready -eq 1 ] && return
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : > "$apt_dir/sources.list"
    local uris
    uris=$(mirror_uris)
    [ -n "$uris" ] || { log "no Debian mirror found in the machine's apt sources"; exit 1; }
    while read -r uri; do
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $source_suite main" >> "$apt_dir/sources.list"
    done <<< "$uris"
    apt-get "${apt_opts[@]}" update -q >&2
    private_apt_ready=1
}

# --- JUCE -------------------------------------------------------------------------------------------
if [ ! -f "$juce_dir/.complete" ]; then
    prepare_private_apt
    work=$(mktemp -d)
    (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "juce=$juce_version+ds-2" >&2 \
        || apt-get "${apt_opts[@]}" source --download-only juce >&2)
    dsc=$(ls "$work"/juce_"$juce_version"*.dsc | head -n 1)
    rm -rf "$juce_dir"
    dpkg-source -x "$dsc" "$juce_dir" >&2
    grep -q "project(JUCE VERSION $juce_version" "$juce_dir/CMakeLists.txt" \
        || { log "unpacked JUCE is not $juce_version"; exit 1; }
    rm -rf "$work"
    touch "$juce_dir/.complete"
fi

# --- VST3 validator ---------------------------------------------------------------------------------
# The vst3sdk .dsc may be missing from the archive, so the orig tarballs are fetched on their own
# and checked against these pinned digests.
vst3_version='3.7.10.14+~4.13.3'
declare -A vst3_sha256=(
    [orig]=0c9fa7b578f8549d6ce6efeb427e9c7df8ca0e018bea13a523b78bb167663b81
    [base]=b9eb5c1e57ca2ef6b2560dd0e13822dd5a51e437b8f5a6c421b099d621d2bffb
    [cmake]=f4699e910a67e585d7d177b2a48f6aa43706b3f073c8e454615f094484374349
    [pluginterfaces]=fd426c6b26ef93fdfdc8aef7e9b836c1bf43f25b8a1ef4c0642a41fb9250ab8a
    [public-sdk]=ca1f70406b36f0763c799085c67deed5befc69514cc2b9cacb804512e95db335
)
tarball_name() { if [ "$1" = orig ]; then echo "vst3sdk_$vst3_version.orig.tar.gz"; else echo "vst3sdk_$vst3_version.orig-$1.tar.gz"; fi; }

if [ ! -x "$validator_dir/validator" ]; then
    prepare_private_apt
    work=$(mktemp -d)
    # apt fetches every tarball it can and fails on the missing .dsc; the digests decide.
    (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "vst3sdk=3.7.10.14+~4.13.3-4" >&2) || true
    sdk=$work/sdk
    mkdir -p "$sdk"
    for part in orig base cmake pluginterfaces public-sdk; do
        f=$work/$(tarball_name "$part")
        [ -f "$f" ] || { log "missing $(basename "$f")"; exit 1; }
        echo "${vst3_sha256[$part]}  $f" | sha256sum -c --quiet - >&2 || { log "digest mismatch: $f"; exit 1; }
        case $part in
            orig) dest=$sdk ;;
            public-sdk) dest=$sdk/public.sdk ;;
            *) dest=$sdk/$part ;;
        esac
        mkdir -p "$dest"
        tar xzf "$f" --strip-components=1 -C "$dest"
    done
    # Only the validator is wanted; the editor host sample would pull in GUI toolkits.
    rm -rf "$sdk/public.sdk/samples/vst-hosting/editorhost"
    cmake -S "$sdk" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
        -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF \
        -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_ADD_VST3_UTILITIES=OFF >&2
    cmake --build "$work/build" --target validator -j "$(nproc)" >&2
    mkdir -p "$validator_dir"
    cp "$work/build/bin/Release/validator" "$validator_dir/validator"
    rm -rf "$work"
fi

echo "$juce_dir"
