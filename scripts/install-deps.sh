#!/usr/bin/env bash
# Installs what building, running and testing Quovex needs on Debian 12.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# One package a line in packages.txt; CI reads the same list.
$SUDO apt-get install -y $(grep -v '^#' "$(dirname "$0")/packages.txt")
