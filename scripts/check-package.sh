#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a user would
# meet it: its contents and dependencies, lintian, the desktop entry and the
# AppStream data, then the programs run from the package's files unpacked into
# a scratch root, with settings going to a scratch home.
# Usage: bash scripts/check-package.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build_dir"/wavecatchery_*.deb
# What the package holds, then CPack (the `package` target would rebuild the
# whole tree, tests among it, first).
cmake --build "$build_dir" --target wavecatchery wavecatchery-cli wavecatchery-demo-service wc_packaging_files
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/wavecatchery_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $build_dir, found: ${debs[*]}"
deb=${debs[0]}

echo "== $deb"
dpkg-deb --info "$deb"
echo "== contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
app=fm.wavecatchery.Wavecatchery
for path in usr/bin/wavecatchery usr/bin/wavecatchery-cli usr/bin/wavecatchery-demo-service \
    usr/share/wavecatchery/Wavecatchery.srv usr/share/wavecatchery/bass.err \
    usr/share/wavecatchery/Languages/1/Variables.xml usr/share/wavecatchery/Wavecatchery.skn \
    usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$app.svg usr/share/icons/hicolor/48x48/apps/$app.png \
    usr/share/icons/hicolor/256x256/apps/$app.png usr/share/man/man1/wavecatchery-cli.1.gz \
    usr/share/doc/wavecatchery/copyright usr/lib/systemd/user/wavecatchery-catch.service; do
  grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done

# shlibdeps sees only what the programs link; what they open when first
# needed and the programs they run must be named by the package itself.
depends=$(dpkg-deb --field "$deb" Depends)
for package in lame mp3gain libavformat libavcodec libswresample libportaudio2 libsecret-1-0 libqt6webenginewidgets6; do
  grep -Eq "(^|, )$package[^,]*" <<<"$depends" || fail "the package does not depend on $package: $depends"
done

echo "== lintian"
lintian --allow-root --fail-on error "$deb"

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml"

for program in wavecatchery wavecatchery-cli wavecatchery-demo-service; do
  if ldd "$root/usr/bin/$program" | grep -q "not found"; then
    ldd "$root/usr/bin/$program" >&2
    fail "$program misses a library"
  fi
done

# The installation is read-only to its user: run from it with a home of its
# own and look where the settings went. Root could write into the unpacked
# tree; the program must not, so anything newer than the marker is a fault.
home=$scratch/home
mkdir -p "$home"
touch "$scratch/unpacked"
run_cli() {
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$scratch/runtime" WC_KEYRING=off "$root/usr/bin/wavecatchery-cli" "$@"
}
mkdir -m 0700 "$scratch/runtime"
echo "== wavecatchery-cli settings"
run_cli settings >"$scratch/settings.json"
cat "$scratch/settings.json"
python3 - "$scratch/settings.json" "$root" "$home" <<'EOF'
import json, os, sys
settings, root, home = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
expected = {
    "ProgramDir": root + "/usr/share/wavecatchery/",
    "IniFile": home + "/.config/Wavecatchery.FM/Wavecatchery.Ini",
    "MusicDir": home + "/Music/Wavecatchery.FM/",
    "PlaylistDir": home + "/Music/Wavecatchery.FM/Playlists/",
}
wrong = {k: (settings.get(k), v) for k, v in expected.items() if settings.get(k) != v}
if wrong:
    sys.exit("check-package: settings not where an installed program keeps them (found, expected): %s" % wrong)
mode = os.stat(home + "/.config/Wavecatchery.FM").st_mode & 0o777
if mode != 0o700:
    sys.exit("check-package: ~/.config/Wavecatchery.FM has mode %o, not 700" % mode)
if not os.path.isdir(home + "/Music/Wavecatchery.FM/Playlists"):
    sys.exit("check-package: the playlist folder was not made in the user's music folder")
EOF
echo "== wavecatchery-cli catch --help"
run_cli catch --help >"$scratch/help.txt" || fail "catch --help exits $?"
cat "$scratch/help.txt"
grep -q "^usage: wavecatchery-cli catch" "$scratch/help.txt" || fail "catch --help printed no usage"
run_cli --help | grep -q "^usage: wavecatchery-cli COMMAND" || fail "--help printed no usage"

written=$(find "$root" -newer "$scratch/unpacked")
[ -z "$written" ] || fail "the programs wrote into the installation: $written"
echo "check-package: $deb is fine"
