#!/usr/bin/env bash
# Fails when an include crosses a layer the wrong way:
#  - game modules and content include only platform/ and game headers (no engine internals,
#    no device or third-party libraries);
#  - the engine never includes game headers;
#  - platform headers include nothing but the standard library and other platform headers.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src" || exit 2
game="state drive menus hud pursuit pickups multiplayer garage contracts services content"
bad=0
report() { echo "layering: $1"; bad=1; }

for d in $game; do
  [ -d "$d" ] || continue
  hits=$(grep -rnE '#include [<"](engine/|SDL|bullet/|btBullet|imgui|epoxy/|enet/|msgpack|nlohmann/|sqlite3)' "$d")
  [ -n "$hits" ] && report "game code reaches below the platform API:
$hits"
done
hits=$(grep -rnE '#include "(state|drive|menus|hud|pursuit|pickups|multiplayer|garage|contracts|services|content|app)/' engine platform)
[ -n "$hits" ] && report "the engine or platform includes game headers:
$hits"
hits=$(grep -rnE '#include "' platform | grep -v '#include "platform/')
[ -n "$hits" ] && report "a platform header includes something outside platform/:
$hits"
hits=$(grep -rnE '#include <(SDL|bullet/|btBullet|imgui|epoxy/|enet/|msgpack|nlohmann/|sqlite3)' platform)
[ -n "$hits" ] && report "a platform header includes a third-party library:
$hits"
[ $bad -eq 0 ] && echo "layering: all includes point downwards"
exit $bad
