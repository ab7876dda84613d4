#!/usr/bin/env bash
# The include graph of the libraries, as docs/maintaining.md ("Where a change goes") lays it out:
#   - inside wireless/, no include runs from a lower floor to a higher one: frame < wifi <
#     connections < hosted, bluetooth on the frame alone, exports on top of everything;
#   - frame/ includes only common/, platform/ and itself;
#   - the two libraries (wireless/, gpio/) never include each other;
#   - no file of the libraries (wireless/, gpio/, common/, platform/, the public headers)
#     includes the simulator.
# Then the simulator's own rule (scripts/check-sim-includes.sh: its services reach one another
# only through sim/core).
# Prints every include that breaks a rule and fails; silent when all hold.
#
#   bash scripts/check-includes.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# What a folder of wireless/ may include of wireless/ besides itself.
declare -A below=(
  [frame]=""
  [wifi]="frame"
  [connections]="frame wifi"
  [hosted]="frame wifi connections"
  [bluetooth]="frame"
  [exports]="frame wifi connections hosted bluetooth"
)
# The simulator's folders.
sim_folders=(sim)

status=0
fail() {
  echo "$1:$2: $3" >&2
  status=1
}

# The repository path an include names: beside the including file first, then from the root or
# include/, as the build's include paths resolve it.
resolve() {  # including file, included name
  local dir
  dir=$(dirname "$1")
  if [ -e "$dir/$2" ]; then
    realpath -m --relative-to=. "$dir/$2"
  elif [ -e "include/$2" ]; then
    echo "include/$2"
  else
    echo "$2"
  fi
}

is_sim() {  # repository path
  local f
  for f in "${sim_folders[@]}"; do
    case $1 in "$f"/*) return 0 ;; esac
  done
  case $1 in include/orv_sim*) return 0 ;; esac
  return 1
}

library_files=$(find wireless gpio common platform include -type f \( -name '*.h' -o -name '*.hpp' \
  -o -name '*.cpp' -o -name '*.c' \) -not -name 'orv_sim*' | sort)

for file in $library_files; do
  while IFS=: read -r line name; do
    target=$(resolve "$file" "$name")
    if is_sim "$target"; then
      fail "$file" "$line" "a library file includes the simulator ($name)"
      continue
    fi
    case $file in
      wireless/*) [[ $target != gpio/* ]] || fail "$file" "$line" "Orv_wireless includes Vorsk ($name)" ;;
      gpio/*) [[ $target != wireless/* ]] || fail "$file" "$line" "Vorsk includes Orv_wireless ($name)" ;;
    esac
    [[ $file == wireless/* ]] || continue
    floor=${file#wireless/}
    floor=${floor%%/*}
    if [ -z "${below[$floor]+set}" ]; then
      fail "$file" 0 "wireless/$floor is not a floor of the library (add it to scripts/check-includes.sh)"
      continue
    fi
    if [ "$floor" = frame ]; then
      case $target in
        common/* | platform/* | wireless/frame/*) ;;
        *) fail "$file" "$line" "frame/ includes only common/, platform/ and itself ($name)" ;;
      esac
    fi
    [[ $target == wireless/* ]] || continue
    to=${target#wireless/}
    to=${to%%/*}
    [ "$to" = "$floor" ] && continue
    [[ " ${below[$floor]} " == *" $to "* ]] ||
      fail "$file" "$line" "wireless/$floor includes wireless/$to, which is not below it ($name)"
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done

bash scripts/check-sim-includes.sh >/dev/null || status=1
exit $status
