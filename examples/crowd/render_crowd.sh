#!/usr/bin/env bash
# The renderers' end of the crowd road: after crowdRoad has exported FOLDER/render and
# FOLDER/arnold, draws every exported frame's RIB file with the RenderMan harness twice, the walkers
# skinned once by the run program (FOLDER/render-NNNN.png) and once by the library on 8 threads
# (FOLDER/render-dso-NNNN.png), and expands every Arnold scene file with the Arnold harness on 8
# threads, writing what it made to FOLDER/arnold/expanded-NNNN.txt.
#
#   examples/crowd/render_crowd.sh FOLDER BIN      BIN: the folder of throng-ri and throng-ai
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 FOLDER BIN" >&2
  exit 2
fi
folder=$1
bin=$2

shopt -s nullglob
ribs=("$folder"/render/rib/*/crowd_beauty_.*.rib)
if ((${#ribs[@]} == 0)); then
  echo "$0: no RIB file under $folder/render/rib" >&2
  exit 1
fi
for rib in "${ribs[@]}"; do
  "$bin/throng-ri" "$rib" --render "$folder/render.png"
  "$bin/throng-ri" "$(dirname "$rib")/crowdDso_beauty_.${rib##*_beauty_.}" --threads 8 --render "$folder/render-dso.png"
done
for scene in "$folder"/arnold/crowd/assStandin/assStandinRaw.*.ass; do
  frame=${scene##*assStandinRaw.}
  "$bin/throng-ai" "$scene" --threads 8 --dump "$folder/arnold/expanded-${frame%.ass}.txt"
done
