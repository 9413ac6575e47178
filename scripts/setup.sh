#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarvik need.
# Does nothing when every package is present; uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless GUI tests and screenshots
  xvfb xauth x11-apps imagemagick fonts-dejavu-core fonts-wqy-microhei
  # fixture images and peers for cross-checks and benchmarks
  dosfstools mtools ntfs-3g fdisk sleuthkit util-linux xz-utils python3
  # exFAT fixtures: mkfs.exfat, and a FUSE mount to fill them where the kernel has no exfat
  exfatprogs exfat-fuse
  # files of known types for the file-type detection's fixtures
  lame zip
  # peak memory of the benchmarked commands (GNU time)
  time
  # opening help and home pages with the desktop's default handler
  xdg-utils
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the Debian package and the checks of what is installed
  dpkg-dev lintian desktop-file-utils appstream man-db
  # EWF (.E01) images: the library, and ewfacquire/ewfexport for fixtures and benchmarks
  libewf-dev ewf-tools
  # CRC32 of the GUID partition table
  zlib1g-dev
  # peers of the lost-data and lost-drive searches (PhotoRec, TestDisk, foremost)
  testdisk foremost
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
