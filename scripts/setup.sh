#!/usr/bin/env bash
# Installs everything the build, the tool and the tests need on Debian 12. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake make pkg-config git clang lld
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev libxcb1-dev
  nlohmann-json3-dev libsimdjson-dev libssl-dev qcoro-qt6-dev
  libmosquitto-dev libssh-dev libvterm-dev libquazip1-qt6-dev libmpv-dev
  mosquitto mosquitto-clients openssl openssh-server libxlsxwriter-dev
  xvfb imagemagick xauth fonts-dejavu-core
  )
# npm fetches the UI font; a machine that already has Node.js keeps its own.
command -v npm >/dev/null || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # Keep servers (mosquitto, sshd) from starting on system ports while they install.
  policy=/usr/sbin/policy-rc.d
  created_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod +x "$policy"
    created_policy=1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  [ "$created_policy" -eq 1 ] && $SUDO rm -f "$policy"
  # Debian may still have started them through systemd-less paths; stop anything that did.
  for svc in mosquitto ssh; do $SUDO service "$svc" stop >/dev/null 2>&1 || true; done
fi

# The UI font comes from npm; the tool falls back to the default font without it.
fonts=third_party/fonts
if [ ! -f "$fonts/Poppins-Regular.ttf" ] && command -v npm >/dev/null; then
  tmp=$(mktemp -d)
  if (cd "$tmp" && npm pack --silent @expo-google-fonts/poppins >/dev/null 2>&1); then
    mkdir -p "$fonts"
    tar -xzf "$tmp"/*.tgz -C "$tmp"
    find "$tmp/package" -name 'Poppins_*.ttf' | while read -r f; do
      base=$(basename "$f" .ttf)      # e.g. Poppins_400Regular
      weight=${base#Poppins_}; weight=${weight#[0-9][0-9][0-9]}
      cp "$f" "$fonts/Poppins-$weight.ttf"
    done
  else
    echo "setup: could not fetch the Poppins fonts; the default font will be used" >&2
  fi
  rm -rf "$tmp"
fi
