#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and validates what a desktop
# reads: the desktop entry, the AppStream metainfo, the icons and the man page.
# Usage: install_check.sh <build dir>
set -euo pipefail
build=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >/dev/null
root=$dest/usr/local
fail=0
need() { [[ -s $1 ]] || { echo "missing: ${1#"$dest"}"; fail=1; }; }

need "$root/bin/quovex"
[[ -x $root/bin/quovex ]] || { echo "binary not executable"; fail=1; }
need "$root/share/applications/io.brightfold.Quovex.desktop"
need "$root/share/metainfo/io.brightfold.Quovex.metainfo.xml"
need "$root/share/icons/hicolor/scalable/apps/io.brightfold.Quovex.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/io.brightfold.Quovex.png
  need "$png"
  # Width and height from the PNG header must match the folder's size.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ $w == "$size" && $h == "$size" ]] || { echo "icon ${size}: ${w}x${h}"; fail=1; }
done
need "$root/share/man/man1/quovex.1"

desktop-file-validate "$root/share/applications/io.brightfold.Quovex.desktop" || fail=1
grep -qx 'Icon=io.brightfold.Quovex' "$root/share/applications/io.brightfold.Quovex.desktop" \
  || { echo "desktop entry names another icon"; fail=1; }
appstreamcli validate --no-net "$root/share/metainfo/io.brightfold.Quovex.metainfo.xml" || fail=1
# The man page must format without warnings and explain the ping permission.
if command -v man >/dev/null; then
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/quovex.1" 2>&1 >/dev/null) || fail=1
  [[ -z $out ]] || { echo "man: $out"; fail=1; }
fi
grep -q 'ping_group_range' "$root/share/man/man1/quovex.1" || { echo "man page lacks the sysctl"; fail=1; }
grep -q 'cap_net_raw' "$root/share/man/man1/quovex.1" || { echo "man page lacks the capability"; fail=1; }
# It names the default ping interval ("ping-speed" 2000 ms), not another.
grep -qz 'every two[[:space:]]*seconds or a little more' "$root/share/man/man1/quovex.1" \
  || { echo "man page names another ping interval than the default 2 s"; fail=1; }
exit $fail
