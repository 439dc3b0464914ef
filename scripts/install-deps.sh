#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qtkeychain-qt6-dev libqt6opengl6-dev libgl-dev qcoro-qt6-dev qt6-webengine-dev
  nlohmann-json3-dev libssl-dev libvterm-dev libicu-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb1-dev xkb-data
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth zsh bash coreutils procps tmux
  # The window drag check of the pane-tab strip runs under a real window manager, driven by xdotool.
  openbox xdotool x11-utils
  # The end-to-end journeys drive the application under Xvfb with xdotool, take pictures with
  # ImageMagick's import and read the screen's words with tesseract; vim.tiny is a full-screen program
  # they run in a pane.
  imagemagick tesseract-ocr tesseract-ocr-eng vim-tiny
  ripgrep socat
  # The input benchmark measures the history search beside fzf's filter mode.
  fzf
  # QtKeychain loads libsecret at run time; the keyring tests start their own gnome-keyring on a
  # private session bus.
  libsecret-1-0 gnome-keyring libsecret-tools dbus-daemon dbus-bin libglib2.0-bin python3-dbus python3-dbusmock
  fonts-dejavu-core
  # The open-link dialog asks xdg-mime which application the desktop opens a link with.
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The MCP servers are tested with the official client under node; any node 18+ will do.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
