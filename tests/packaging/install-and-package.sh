#!/usr/bin/env bash
# Installs into a throw-away prefix and lists what lands there; validates the desktop entry,
# the metainfo and the manual pages; builds the Debian package, unpacks it into a throw-away
# root and runs tarvik-cli from there on a FAT image made by mkfs.fat and mtools. Validators
# and lintian run where they are installed.
#   install-and-package.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build="$(realpath "$1")"; source_dir="$(realpath "$2")"
tmp="$(mktemp -d "$build/tmp/package.XXXXXX")"; trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
expected="bin/tarvik
bin/tarvik-cli
share/applications/org.tarvik.Tarvik.desktop
share/bash-completion/completions/tarvik-cli
share/doc/tarvik/README.md
share/doc/tarvik/changelog.gz
share/doc/tarvik/copyright
share/doc/tarvik/manual/home.html
share/doc/tarvik/manual/index.html
share/doc/tarvik/manual/style.css
share/icons/hicolor/128x128/apps/tarvik.png
share/icons/hicolor/16x16/apps/tarvik.png
share/icons/hicolor/256x256/apps/tarvik.png
share/icons/hicolor/32x32/apps/tarvik.png
share/icons/hicolor/48x48/apps/tarvik.png
share/icons/hicolor/64x64/apps/tarvik.png
share/icons/hicolor/scalable/apps/tarvik.svg
share/man/man1/tarvik-cli.1.gz
share/man/man1/tarvik.1.gz
share/metainfo/org.tarvik.Tarvik.metainfo.xml
share/zsh/vendor-completions/_tarvik-cli"
actual="$(cd "$tmp/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "installed files differ:
$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") || true)"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/prefix/share/applications/org.tarvik.Tarvik.desktop" | grep -v ': hint: ' && fail "desktop entry" || true
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$tmp/prefix/share/metainfo/org.tarvik.Tarvik.metainfo.xml" >/dev/null || fail "metainfo"
fi

# The manual page tells of every subcommand and option that --help lists.
page="$(zcat "$tmp/prefix/share/man/man1/tarvik-cli.1.gz")"
cli="$tmp/prefix/bin/tarvik-cli"
for sub in $("$cli" --help | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}'); do
  grep -qx ".SS $sub" <<<"$page" || fail "no section for $sub in tarvik-cli.1"
  for option in $("$cli" "$sub" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$page" || fail "$sub $option missing from tarvik-cli.1"
  done
done
# ... and every JSON key that the commands' golden outputs hold.
for key in $(python3 - "$source_dir"/tests/golden/*.txt <<'PY'
import json, sys
keys = set()
for name in sys.argv[1:]:
    for line in open(name, encoding="utf-8", errors="replace"):
        if line.startswith("{"):
            try:
                keys.update(json.loads(line))
            except ValueError:
                pass
print("\n".join(sorted(keys)))
PY
); do
  grep -qF -- "$key" <<<"$page" || fail "JSON key $key missing from tarvik-cli.1"
done
if command -v man >/dev/null; then
  for p in tarvik tarvik-cli; do
    warnings="$(MANWIDTH=80 man --warnings -l "$tmp/prefix/share/man/man1/$p.1.gz" 2>&1 >/dev/null || true)"
    [ -z "$warnings" ] || fail "$p.1: $warnings"
  done
fi

command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-shlibdeps (dpkg-dev) is not installed"; exit 0; }
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/package" >/dev/null 2>&1
deb="$(ls "$tmp"/package/tarvik_*.deb)"
contents="$(dpkg-deb -c "$deb")"
grep -q '\./usr/bin/tarvik-cli$' <<<"$contents" || fail "tarvik-cli is not in the package"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libstdc++6 libqt6widgets6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -x "$deb" "$tmp/root"
"$tmp/root/usr/bin/tarvik-cli" --version | grep -q "^tarvik-cli " || fail "--version from the package"
bash "$source_dir/tests/fixtures/fat16-plain.sh" "$tmp/plain.img" >/dev/null
"$tmp/root/usr/bin/tarvik-cli" ls "$tmp/plain.img" | grep -q HELLO.TXT || fail "ls from the package"
if command -v lintian >/dev/null; then
  errors="$(lintian "$deb" 2>/dev/null | grep '^E:' || true)"
  [ -z "$errors" ] || fail "lintian: $errors"
fi
echo "installed, validated and packaged: $(basename "$deb")"
