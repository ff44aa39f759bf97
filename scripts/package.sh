#!/usr/bin/env bash
# Builds a release into dist/: the Debian package of what the install rules install, and the
# web page as one folder and its .tar.gz.
#
#   bash scripts/package.sh   # dist/assembla_VERSION_ARCH.deb, dist/assembla-web-VERSION/,
#                             # dist/assembla-web-VERSION.tar.gz
#
# DEBFULLNAME and DEBEMAIL name the maintainer; else the author of the commit built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup-build.sh
command -v dpkg-deb >/dev/null || { echo "package.sh: dpkg-deb is needed (Debian's dpkg)" >&2; exit 1; }

# ---- The programs, built for use and installed under /usr into a staging tree --------------
build="$root/build-package"
# The folder built in leaves no trace in the programs, so that a commit makes the same package
# wherever it is built.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DASSEMBLA_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$root=." >/dev/null
cmake --build "$build" -j "$(nproc)"
stage="$build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
# What Debian's own tools strip besides the symbols: the compilers' notes.
strip --remove-section=.comment --remove-section=.note "$stage"/usr/bin/*
# The version is the one --version names.
version=$("$stage/usr/bin/assembla" --version | awk '{ print $2 }')
arch=$(dpkg --print-architecture)
# Every date in the package is the commit's, for the same reason.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"

# ---- What Debian adds: compressed manuals, the guide, the editors found where they look ----
find "$stage/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +
doc="$stage/usr/share/doc/assembla"
mkdir -p "$doc"
cp packaging/deb/copyright "$doc/copyright"
mkdir -p "$stage/usr/share/lintian/overrides"
cp packaging/deb/lintian-overrides "$stage/usr/share/lintian/overrides/assembla"
gzip -9nc README.md >"$doc/README.md.gz"
gzip -9nc docs/guide.md >"$doc/guide.md.gz"
maintainer="${DEBFULLNAME:-$(git log -1 --format=%an 2>/dev/null || echo assembla maintainers)}"
maintainer="$maintainer <${DEBEMAIL:-$(git log -1 --format=%ae 2>/dev/null || echo root@localhost)}>"
{
  echo "assembla ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"
# vim loads every pack under its system vimfiles, nano's system nanorc every file of
# /usr/share/nano: links to the installed editor files, so neither needs a line from the user.
mkdir -p "$stage/usr/share/vim/vimfiles/pack/assembla/start" "$stage/usr/share/nano"
ln -s ../../../../../assembla/editors/vim "$stage/usr/share/vim/vimfiles/pack/assembla/start/assembla"
ln -s ../assembla/editors/nano/vessanto.nanorc "$stage/usr/share/nano/vessanto.nanorc"

# ---- The control files and the package -----------------------------------------------------
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*
# Static programs depend on nothing; a dynamic one on the libraries it loads.
depends=""
dynamic=()
for program in "$stage"/usr/bin/*; do
  if readelf -d "$program" 2>/dev/null | grep -q NEEDED; then dynamic+=("$program"); fi
done
if [ ${#dynamic[@]} -gt 0 ]; then
  scratch=$(mktemp -d)
  mkdir "$scratch/debian"
  printf 'Source: assembla\n\nPackage: assembla\nArchitecture: any\n' >"$scratch/debian/control"
  depends=$(cd "$scratch" && dpkg-shlibdeps -O "${dynamic[@]}" | sed -n 's/^shlibs:Depends=//p')
  rm -rf "$scratch"
  depends="Depends: $depends"$'\n'
fi
mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
awk -v version="$version" -v arch="$arch" -v maintainer="$maintainer" \
  -v size="$installed_size" -v depends="$depends" '
  { gsub("@VERSION@", version); gsub("@ARCH@", arch); gsub("@MAINTAINER@", maintainer)
    gsub("@INSTALLED_SIZE@", size); sub("@DEPENDS@", depends); printf "%s\n", $0 }' \
  packaging/deb/control.in >"$stage/DEBIAN/control"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
deb="$dist/assembla_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "package.sh: $deb"

# ---- The page: one folder of static files and its archive ----------------------------------
bash scripts/web.sh --build-only
page="assembla-web-$version"
cp -r build-web/site "$dist/$page"
find "$dist/$page" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -C "$dist" -cf - "$page" | gzip -9n >"$dist/$page.tar.gz"
echo "package.sh: $dist/$page/ and $dist/$page.tar.gz"
