#!/usr/bin/env bash
# Installs the build into a throw-away root (DESTDIR) and plays a journey with the installed
# game from there: it must find its data assets beside itself, with no hint from the
# environment, and the desktop files must be in place. Usage: install_test.sh BUILD_DIR
set -u
build=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/vantori-install-XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "install test: $*"; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
game="$root/usr/bin/vantori"
[ -x "$game" ] || fail "no game at $game"
share="$root/usr/share"
[ -f "$share/vantori/GameData.json" ] || fail "the data assets are not in share/vantori"
desktop="$share/applications/io.github.vantori.Vantori.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'PrefersNonDefaultGPU=true' "$desktop" || fail "the desktop entry does not ask for the fast GPU"
grep -qx 'Exec=vantori' "$desktop" || fail "the desktop entry does not start vantori"
meta="$share/metainfo/io.github.vantori.Vantori.metainfo.xml"
[ -f "$meta" ] || fail "no AppStream metadata"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$meta" >/dev/null || fail "the AppStream metadata does not validate"
fi
icon="$share/icons/hicolor/256x256/apps/io.github.vantori.Vantori.png"
[ -f "$icon" ] || fail "no icon"
if command -v identify >/dev/null; then
  [ "$(identify -format '%wx%h' "$icon")" = "256x256" ] || fail "the icon is not 256x256"
fi

"$game" --version | grep -Eq '^vantori [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version does not say the version"

# The installed game, started from elsewhere, reads its car data from share/vantori.
unset VANTORI_ASSETS
script="$root/journey.txt"
cat >"$script" <<'JOURNEY'
load Garage
expect text Money_Text == "50000 $"
# The car panel opens in the display circle; the starter car is owned, so it shows no price.
key w 1.7
wait 10 frames
expect text CarName_Text == "Jeep Wrangler"
expect text CarPrice_Text == ""
expect object Owned_Badge active == true
JOURNEY
state="$root/state"
(cd / && XDG_STATE_HOME="$state" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
  "$game" --headless --script "$script") || fail "the installed game did not play the journey"
# Without --data-dir the log goes to the state directory.
[ -s "$state/vantori/vantori.log" ] || fail "no log in \$XDG_STATE_HOME/vantori"
echo "installed and played from $root/usr"
