#!/usr/bin/env bash
# Makes the README's picture of the main window, docs/images/main-window.png:
# the program runs offline in a virtual display (Xvfb) with settings of its
# own (a temporary music folder of generated, tagged songs and two playlists,
# the day's record list and "Rock"), shows the "Playlisten" tab with the day's
# list selected, and the window is grabbed.
#
#   flock /tmp/wc-build.lock bash scripts/readme-picture.sh [OUTPUT.png]
#
# It builds nothing: build/bin/wavecatchery and build/bin/wavecatchery-cli
# must exist. Needs xvfb-run, xdotool, ffmpeg (with libmp3lame) and python3.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bash scripts/readme-picture.sh [OUTPUT.png]

Saves a picture of the main window with the "Playlisten" tab and a playlist's
songs to OUTPUT.png (default docs/images/main-window.png). Builds nothing:
build/bin/wavecatchery and build/bin/wavecatchery-cli must exist (cmake
--build build --target wavecatchery wavecatchery-cli). Run it under the build
lock so it never overlaps a build:

  flock /tmp/wc-build.lock bash scripts/readme-picture.sh
EOF
}
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  -*) usage >&2; exit 2 ;;
esac
out=$(realpath -m "${1:-$(dirname "$0")/../docs/images/main-window.png}")
cd "$(dirname "$0")/.."

die() { echo "readme-picture: $*" >&2; exit 1; }
for program in build/bin/wavecatchery build/bin/wavecatchery-cli; do
  [ -x "$program" ] || die "$program is missing; build it first (see --help)."
done
for tool in xvfb-run xdotool ffmpeg python3; do
  command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/install-deps.sh installs it)."
done

work=$(mktemp -d "${TMPDIR:-/tmp}/readme-picture.XXXXXX")
trap 'rm -rf "$work"' EXIT
music=$work/Music
lists=$work/Playlists
mkdir -p "$music" "$lists" "$work/tmp"

# Songs as the recorder files them: "<Artist> - <Title>.MP3", the artist in
# capitals in the tag. The last field says which lists hold the song:
# D the day's record list, R "Rock".
songs=(
  "Nordlicht Express|Helle Nächte|Polarkreis|2019|Pop|221|D"
  "The Harbour Lights|Paper Boats|Low Tide|2021|Indie|245|D"
  "Mara Velden|Sommer in Lissabon|Fernweh|2018|Pop|208|D"
  "Copper Valley|Long Way Down|Dust & Diesel|2016|Country|232|DR"
  "Juno & The Satellites|Orbit|Gravity Games|2022|Electronic|257|D"
  "The Rusty Anchors|Saltwater Blues|Harbour Nights|2012|Rock|238|DR"
  "Iron Meridian|Burning Asphalt|Overdrive|2015|Rock|270|R"
  "Steel Orchard|Wildfire Heart|Roots & Riffs|2020|Rock|284|R"
)
# The name the program gives the day's record list ("Aufnahmen Dec (14) 2026").
day_list="Aufnahmen $(LC_ALL=C date +'%b (%d) %Y')"
: >"$lists/$day_list.M3U"
: >"$lists/Rock.M3U"
frequency=330
for song in "${songs[@]}"; do
  IFS='|' read -r artist title album year genre seconds in_lists <<<"$song"
  file="$music/$artist - $title.MP3"
  ffmpeg -loglevel error -nostdin -y -f lavfi -i "sine=frequency=$frequency:duration=$seconds" \
    -ac 1 -ar 44100 -c:a libmp3lame -b:a 64k -id3v2_version 0 -f mp3 "$file"
  build/bin/wavecatchery-cli tag "$file" --title "$title" --artist "${artist^^}" \
    --album "$album" --year "$year" --genre "$genre" >/dev/null
  [[ $in_lists == *D* ]] && printf '%s\r\n' "$file" >>"$lists/$day_list.M3U"
  [[ $in_lists == *R* ]] && printf '%s\r\n' "$file" >>"$lists/Rock.M3U"
  frequency=$((frequency + 55))
done

# Offline on purpose: the service address points at a port nothing answers
# on (9, discard), so no login is asked for; the program only shows its
# "Keine Verbindung" dialog, which the run below closes.
cat >"$work/Picture.ini" <<EOF
[GLOBAL]
FirstStart=0
AutoUpdate=0

[PATHES]
Music=$music
PlayLists=$lists

[SERVICE]
WebServer=http://127.0.0.1:9
ClientServer=http://127.0.0.1:9

[DIALOGS]
Welcome=0
EOF

# Closes a window as a window manager's close button does (WM_DELETE_WINDOW);
# the "Keine Verbindung" dialog is a web page that swallows Escape.
cat >"$work/close-window.py" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(ClientMessage)]
x.XFlush.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
event = ClientMessage(type=33, window=int(sys.argv[1]), format=32,
                      message_type=x.XInternAtom(display, b"WM_PROTOCOLS", 0))
event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
EOF

# The web engine refuses to run as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
fi
# A temporary folder of its own keeps the one-instance lock apart from a
# program the user runs meanwhile; no keyring is asked.
program=(env TMPDIR="$work/tmp" WC_KEYRING=off build/bin/wavecatchery -INIPATH "$work/Picture.ini")

mkdir -p "$(dirname "$out")"
# shellcheck disable=SC2016 # the inner script expands its own variables
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -euo pipefail
  work=$1 out=$2; shift 2
  "$@" >"$work/program.log" 2>&1 & app=$!
  trap "kill $app 2>/dev/null || true; wait $app 2>/dev/null || true" EXIT

  # Before the main window shows, the "Keine Verbindung" dialog (titled
  # exactly "Wavecatchery.FM", like the splash) takes the focus: close it.
  main=""
  for _ in $(seq 120); do
    main=$(xdotool search --onlyvisible --name "^Wavecatchery\.FM \[" 2>/dev/null | head -1 || true)
    [ -n "$main" ] && break
    kill -0 "$app" 2>/dev/null || break
    focus=$(xdotool getwindowfocus 2>/dev/null || true)
    if [ -n "$focus" ] && [ "$(xdotool getwindowname "$focus" 2>/dev/null || true)" = "Wavecatchery.FM" ]; then
      python3 "$work/close-window.py" "$focus"
    fi
    sleep 0.5
  done
  if [ -z "$main" ]; then
    echo "readme-picture: the main window did not show; the program said:" >&2
    tail -20 "$work/program.log" >&2
    exit 1
  fi
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$main")"
  echo "Main window: ${WIDTH}x${HEIGHT} at ${X},${Y}."
  # The "Playlisten" tab follows "Meine Musik", whose folder view fills the
  # right part of the window down to the status bar: a click into its empty
  # lower right corner gives it the focus, and Ctrl+Tab turns its tab widget
  # to the next tab. The program has selected the day list there itself.
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/before.rgb"
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" $((WIDTH - 30)) $((HEIGHT - 50)) click 1
  sleep 0.5
  xdotool key ctrl+Tab
  xdotool mousemove --window "$main" $((WIDTH - 1)) $((HEIGHT - 1))
  sleep 2
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/after.rgb"
  if cmp -s "$work/before.rgb" "$work/after.rgb"; then
    echo "readme-picture: the window did not change on Ctrl+Tab; no picture saved." >&2
    exit 1
  fi
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size "${WIDTH}x${HEIGHT}" -i "$work/after.rgb" \
    -frames:v 1 -compression_level 100 -pred mixed "$out"
' _ "$work" "$out" "${program[@]}"
echo "Saved $out ($(($(stat -c %s "$out") / 1024)) KB) in ${SECONDS} s."
