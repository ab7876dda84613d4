#!/usr/bin/env bash
# The simulator's include rule: a service's folder of sim/ (one per system library it answers
# for, and windows/ for the DLL stand-ins) includes its own headers, core/ and scenario/ only;
# what one service asks of another goes through core (sim/core/services.h). Every include of
# sim/ names its header from the repository's root ("sim/FOLDER/NAME.h"), so that the rule can
# be read off the text.
#   bash scripts/check-sim-includes.sh
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
while IFS= read -r file; do
  folder=${file#sim/}
  folder=${folder%%/*}
  while IFS=: read -r line include; do
    include=${include#*\"}
    include=${include%\"*}
    case $include in
      sim/*/*)
        target=${include#sim/}
        target=${target%%/*}
        case $target in
          core | scenario | "$folder") ;;
          *)
            echo "$file:$line: includes $include: a service of sim/ reaches another only through sim/core" >&2
            status=1
            ;;
        esac
        ;;
      platform/* | include/*) ;;
      *)
        echo "$file:$line: includes \"$include\": name it from the repository's root (sim/FOLDER/NAME.h)" >&2
        status=1
        ;;
    esac
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find sim -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) \
           ! -path 'sim/core/*' ! -path 'sim/scenario/*' | sort)

if [ "$status" -eq 0 ]; then echo "sim includes: every service reaches another through core"; fi
exit "$status"
