#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it against the local
# demo service as the demo member (settings: data/Demo/Demo.ini). The login
# dialog opens filled in; confirm it, and within two minutes the wished song
# of a demo station is recorded, tagged and listed in the day's playlist.
#
# Without a display the program runs in a virtual one (Xvfb): the script
# confirms the login dialog itself, waits for the recording, checks that it
# was filed and saves a screenshot to build/demo-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" \
  --target wavecatchery wavecatchery-cli wavecatchery-demo-service wc_data

# The web engine refuses to run as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
fi

port=18930
demo_dir=build/bin/Demo
# A fresh demo: the service starts with its wishes open again, so the
# recordings of an earlier run would only make it skip the stations.
rm -rf "$demo_dir/Music" "$demo_dir/Playlists"
# The update check notes installed updates here; it must exist to be written.
mkdir -p "$demo_dir" && touch "$demo_dir/Update.Log"

build/bin/wavecatchery-demo-service --port "$port" --lead 8 --song 40 &
service=$!
trap 'kill $service 2>/dev/null || true; wait $service 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.2
done

program=(build/bin/wavecatchery -INIPATH "{app}/Demo/Demo.ini")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Demo member: demo / catcher (filled in). Confirm the login dialog with \"Starten\"."
  "${program[@]}"
  exit 0
fi

seconds=${WC_DEMO_SECONDS:-150}
echo "No display found: running under Xvfb for up to ${seconds} s."
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  seconds=$1; shift
  demo_dir=$1; shift
  "$@" & app=$!
  # The login dialog is the tall window titled exactly "Wavecatchery.FM"
  # (the wait windows at start share its title, but are small); its password
  # field has the focus, so Enter confirms it.
  for _ in $(seq 90); do
    login=""
    for window in $(xdotool search --onlyvisible --name "^Wavecatchery\.FM$" 2>/dev/null); do
      height=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | sed -n "s/^HEIGHT=//p")
      [ "${height:-0}" -gt 300 ] && login=$window
    done
    if [ -n "$login" ] && xdotool windowfocus --sync "$login" key Return 2>/dev/null; then
      echo "Login dialog confirmed."
      break
    fi
    sleep 1
  done
  confirmed=$(date +%s)
  recorded=""
  for _ in $(seq "$seconds"); do
    sleep 1
    if ls "$demo_dir"/Playlists/*.M3U >/dev/null 2>&1 && grep -qs "\.MP3" "$demo_dir"/Playlists/*.M3U; then
      recorded=yes
      echo "Song filed $(( $(date +%s) - confirmed )) s after the login."
      # Show the playlist of the day in the playlist tab for the picture.
      main=$(xdotool search --onlyvisible --name "^Wavecatchery\.FM \[" 2>/dev/null | head -1)
      [ -n "$main" ] && xdotool mousemove --window "$main" 478 144 click 1 2>/dev/null || true
      sleep 3
      break
    fi
  done
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x900 -i "$DISPLAY" -frames:v 1 build/demo-screenshot.png || true
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null || true
  if [ -z "$recorded" ]; then
    echo "No song was filed within ${seconds} s." >&2
    exit 1
  fi
' _ "$seconds" "$demo_dir" "${program[@]}"
echo "Recorded and filed:"
ls -l "$demo_dir"/Music/*.MP3
cat "$demo_dir"/Playlists/*.M3U
build/bin/wavecatchery-cli info "$demo_dir"/Music/*.MP3 | head -40
echo "Screenshot: build/demo-screenshot.png"
