#!/usr/bin/env bash
# Installs what building, running and testing Quovex needs on Debian 12.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  cmake ninja-build g++ make \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  iproute2 iputils-ping nftables procps util-linux \
  xvfb xauth x11-utils imagemagick
