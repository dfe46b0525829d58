#!/usr/bin/env bash
# Builds the Debian package from build/, installs it with apt-get as a user
# would, checks that the programs run from the PATH and that the desktop entry
# and the AppStream description validate, then purges the package again.
# Usage: scripts/package-test.sh   (as root or with sudo; build/ built first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

source scripts/packages.sh
install_missing desktop-file-utils appstream
if dpkg-query -W -f='${Status}' tarvic 2>/dev/null | grep -q "install ok installed"; then
    echo "package-test: tarvic is installed already; remove it first (apt-get purge tarvic)" >&2
    exit 1
fi

rm -f build/tarvic_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tarvic_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --field "$deb" Package Version Depends Recommends | sed 's/^/  /'

cleanup() { DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq tarvic >/dev/null 2>&1 || true; }
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$root/$deb" >/dev/null

# From the PATH, in a directory of no importance, with build/ out of the way.
cd "$(mktemp -d)"
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
for program in tarvic tarvic-cli tarvic-sim; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || { echo "$program is not on the PATH" >&2; exit 1; }
done
tarvic-cli --help | grep -q '^Commands:'
tarvic-sim --help >/dev/null
for page in tarvic tarvic-cli tarvic-sim; do
    man -w "$page" >/dev/null
done
desktop-file-validate /usr/share/applications/org.tarvic.tarvic.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.tarvic.tarvic.metainfo.xml >/dev/null
[ -f /usr/share/icons/hicolor/48x48/apps/tarvic.png ]
[ -f /usr/share/bash-completion/completions/tarvic-cli ]
echo "package-test: installed, ran from the PATH, validated; purging"
