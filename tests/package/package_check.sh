#!/usr/bin/env bash
# Makes the Debian package from the build, checks it with lintian, installs it
# with apt, checks what a desktop and man read from the installed files, then
# removes and purges it and checks that none of its files is left behind.
# It installs into this system, so it runs as root only, and only in CI or
# with QUOVEX_PACKAGE_TEST=1; a system that has quovex or any of the
# package's files already is left alone.
# Usage: package_check.sh <build dir>
set -euo pipefail
build=$(realpath "$1")
if [[ ${CI:-} != true && ${QUOVEX_PACKAGE_TEST:-} != 1 ]]; then
  echo "SKIP: installs into the system; set QUOVEX_PACKAGE_TEST=1 to run it"
  exit 77
fi
[[ $(id -u) == 0 ]] || { echo "SKIP: needs root"; exit 77; }
for tool in cpack lintian apt-get dpkg-deb desktop-file-validate appstreamcli man unshare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
status=$(dpkg-query -W -f '${db:Status-Status}' quovex 2>/dev/null || true)
if [[ -n $status && $status != not-installed ]]; then
  echo "SKIP: the quovex package is on this system already ($status)"
  exit 77
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y quovex >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# apt reads a local package as its unprivileged user.
chmod 755 "$work"
fail=0

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "cpack failed"; exit 1; }
debs=("$work"/quovex_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "cpack made no single package: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Warnings and notes are shown; an error fails the test.
lintianRc=0
lintian --display-info "$deb" >"$work/lintian.log" 2>&1 || lintianRc=$?
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log" || ((lintianRc)); then
  echo "lintian found errors (exit $lintianRc)"
  fail=1
fi

# Debian's triggers update the icon, desktop and man caches; a maintainer
# script of our own would only duplicate them.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -Ev '^(|control|md5sums)$' || true)
[[ -z $scripts ]] || { echo "unexpected control files: $scripts"; fail=1; }
version=$(dpkg-deb -f "$deb" Version)
changelogVersion=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quovex/changelog.Debian.gz 2>/dev/null \
  | gzip -dc 2>/dev/null | sed -n '1s/^quovex (\([^)]*\)).*/\1/p' || true)
[[ $changelogVersion == "$version" ]] \
  || { echo "changelog's newest entry is $changelogVersion, the package $version"; fail=1; }

# Paths as dpkg installs them: "./usr/bin/quovex" -> "/usr/bin/quovex".
mapfile -t files < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\.||' | grep -v '/$')
mapfile -t dirs < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\.||;s|/$||' | grep -v '^$' | sort -u)
for f in "${files[@]}"; do
  if [[ -e $f || -L $f ]]; then
    echo "SKIP: $f exists already; installing the package would replace it"
    exit 77
  fi
done
newDirs=()
for d in "${dirs[@]}"; do
  [[ -d $d ]] || newDirs+=("$d")
done

# The build's own dependencies include the package's: installing it must add
# nothing else to the system.
others=$(apt-get install -s --no-install-recommends "$deb" 2>&1 | awk '/^Inst / && $2 != "quovex" {print $2}')
if [[ -n $others ]]; then
  echo "installing the package would also install: $others"
  exit 1
fi
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; echo "apt-get install failed"; exit 1; }

for f in "${files[@]}"; do
  [[ -e $f ]] || { echo "not installed: $f"; fail=1; }
done
# No network inside: --version must not need it, and nothing can leave by mistake.
home=$work/home
mkdir -p "$home"
out=$(HOME=$home XDG_CONFIG_HOME=$home XDG_DATA_HOME=$home QT_QPA_PLATFORM=offscreen \
      unshare --net /usr/bin/quovex --version 2>&1) || { echo "quovex --version failed: $out"; fail=1; }
[[ $out == "quovex ${version%-*}" ]] || { echo "quovex --version says \"$out\", the package is $version"; fail=1; }
desktop-file-validate /usr/share/applications/io.brightfold.Quovex.desktop || fail=1
appstreamcli validate --no-net /usr/share/metainfo/io.brightfold.Quovex.metainfo.xml || fail=1
page=$(man -w quovex 2>&1) || true
[[ $page == /usr/share/man/man1/quovex.1.gz ]] || { echo "man -w quovex: $page"; fail=1; }

DEBIAN_FRONTEND=noninteractive apt-get remove -y quovex >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; echo "apt-get remove failed"; exit 1; }
# Without conffiles dpkg forgets a removed package at once; what it kept
# otherwise goes with the purge.
status=$(dpkg-query -W -f '${db:Status-Status}' quovex 2>/dev/null || true)
if [[ $status == config-files ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get purge -y quovex >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; echo "apt-get purge failed"; exit 1; }
  status=$(dpkg-query -W -f '${db:Status-Status}' quovex 2>/dev/null || true)
fi
installed=0
[[ -z $status || $status == not-installed ]] || { echo "after purge dpkg says: $status"; fail=1; }
for f in "${files[@]}"; do
  [[ ! -e $f && ! -L $f ]] || { echo "left after purge: $f"; fail=1; }
done
for d in "${newDirs[@]}"; do
  [[ ! -d $d ]] || { echo "directory left after purge: $d"; fail=1; }
done
exit $fail
