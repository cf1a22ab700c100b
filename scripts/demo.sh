#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with the demo
# settings (data/Demo/Demo.ini). Without a display it runs in a virtual one
# (Xvfb) and saves a screenshot to build/demo-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target wavecatchery wavecatchery-cli wc_data

# The web engine refuses to run as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
fi

echo "Wavecatchery.FM demo: the local demo service is not part of this build yet;"
echo "the program starts offline and says so in its top banner and status bar."

program=(build/bin/wavecatchery -INIPATH "{app}/Demo/Demo.ini")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "${program[@]}"
fi

# No display: run for a while in a virtual one and take a picture of it.
seconds=${WC_DEMO_SECONDS:-15}
echo "No display found: running for ${seconds} s under Xvfb."
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$@" & app=$!
  sleep '"$seconds"'
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x900 -i "$DISPLAY" -frames:v 1 build/demo-screenshot.png || true
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null || true
' _ "${program[@]}"
echo "Screenshot: build/demo-screenshot.png"
