#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any is missing.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

packages=(
    build-essential
    cmake
    ninja-build
    pkg-config
    python3
    nlohmann-json3-dev
    libglm-dev
    zlib1g-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    glslang-tools
    libosmesa6-dev
    libstb-dev
    libtinyobjloader-dev
    pngcheck
    libglfw3-dev
    libglew-dev
    libgl-dev
    libgl1-mesa-dri
    libspdlog-dev
    libfmt-dev
    xvfb
    xauth
    xdotool
    libvpx-dev
    libogg-dev
    libtheora-dev
    libavcodec-dev
    libavformat-dev
    libswscale-dev
    libavutil-dev
    ffmpeg
    oggz-tools
    mkvtoolnix
    liblua5.4-dev
    gifsicle
    python3-pil
    apngdis
    libimgui-dev
    libx11-dev
    fonts-open-sans
    fonts-noto-cjk
    fonts-inconsolata
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
else
    echo "Missing packages (${missing[*]}) and neither root nor sudo is available." >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
