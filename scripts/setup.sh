#!/usr/bin/env bash
# Installs the packages of scripts/packages.txt that are missing, with --bench also those of
# scripts/bench-packages.txt, with --ci those of scripts/ci-packages.txt. Quiet and quick when all
# are there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
for arg in "$@"; do
  case "$arg" in
    --bench) lists+=("$here/bench-packages.txt") ;;
    --ci) lists+=("$here/ci-packages.txt") ;;
  esac
done
mapfile -t pkgs < <(cat "${lists[@]}" | grep -v '^\s*#' | sed '/^\s*$/d')
# one query for all: a query per package took seconds on a busy machine
mapfile -t installed < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${pkgs[@]}" 2>/dev/null |
                         awk '$1 == "ii" { sub(/:.*/, "", $2); print $2 }')
missing=()
for p in "${pkgs[@]}"; do
  [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
