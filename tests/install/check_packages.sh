#!/usr/bin/env bash
# Checks the packages that cpack made in a build folder, as their users meet
# them: what each holds, file by file, and that what it holds works.
#
#   check_packages.sh deb static|shared BUILD_DIR
#       the .deb and the tarball of a build configured for /usr: the control
#       fields; the unpacked tree, exactly; the tarball holding the same
#       tree; the unpacked tool on a real file; the consumer built against
#       the unpacked tree with pkg-config's flags alone (by make, with
#       PKG_CONFIG_PATH, and again through PKG_CONFIG_SYSROOT_DIR) and with
#       its CMake package.
#   check_packages.sh zip BUILD_DIR
#       the Windows archive: its files, exactly, and the unpacked torvik.exe
#       on a real file under Wine (WINEPREFIX set up by the caller).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TEMP=$(mktemp -d)
trap 'rm -rf "$TEMP"' EXIT

fail() { printf 'check_packages: %s\n' "$*" >&2; exit 1; }
VERSION=$(sed -n 's/^project(torvik VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[[ -n "$VERSION" ]] || fail "no version in CMakeLists.txt"

# The one package file in the build folder that matches the pattern.
package_file() {
    local matches=("$1"/$2)
    [[ ${#matches[@]} -eq 1 && -f ${matches[0]} ]] || fail "expected one $2 in $1, found: ${matches[*]}"
    printf '%s\n' "${matches[0]}"
}

# Compares two sorted lists of paths, each given as a file.
same_list() {
    diff -u "$1" "$2" >&2 || fail "$3"
}

# A real file compressed and expanded back by the tool given as the command.
round_trip() {
    "$@" f "$ROOT/README.md" "$TEMP/README.nlt" >/dev/null
    "$@" d "$TEMP/README.nlt" "$TEMP/README.txt" >/dev/null
    cmp "$ROOT/README.md" "$TEMP/README.txt" || fail "the packaged tool did not give the README back"
}

check_deb() {
    local linkage=$1 build=$2
    local deb tgz multiarch libdir
    deb=$(package_file "$build" "torvik_${VERSION}_*.deb")
    tgz=$(package_file "$build" "torvik-${VERSION}-*.tar.gz")
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    libdir=usr/lib/$multiarch

    echo "$deb:"
    dpkg-deb --field "$deb" Package Version Architecture Maintainer Section Priority Depends
    [[ $(dpkg-deb --field "$deb" Package) == torvik ]] || fail "package name"
    [[ $(dpkg-deb --field "$deb" Version) == "$VERSION" ]] || fail "package version"
    [[ $(dpkg-deb --field "$deb" Architecture) == "$(dpkg-architecture -qDEB_HOST_ARCH)" ]] || fail "architecture"
    [[ -n $(dpkg-deb --field "$deb" Maintainer) ]] || fail "no maintainer"
    [[ $(dpkg-deb --field "$deb" Section) == devel ]] || fail "section"
    [[ $(dpkg-deb --field "$deb" Description) == *NOLT* ]] || fail "description"
    if [[ $linkage == shared ]]; then
        # What packages that link the libraries are to depend on, and
        # ldconfig run when the libraries come and go.
        dpkg-deb --info "$deb" shlibs >"$TEMP/shlibs"
        printf 'libtorvik_%s %s torvik (>= %s)\n' lzss "${VERSION%%.*}" "$VERSION" nolt "${VERSION%%.*}" "$VERSION" |
            same_list - "$TEMP/shlibs" "the shlibs file"
        [[ $(dpkg-deb --info "$deb" triggers) == "activate-noawait ldconfig" ]] || fail "no ldconfig trigger"
    fi

    local tree=$TEMP/deb
    dpkg-deb -x "$deb" "$tree"
    # The dependencies are what dpkg-shlibdeps finds that the binaries load:
    # at least the C library as soon as one of them is linked dynamically
    # (a shared build, or a tool built with the shared runtime), and nothing
    # at all for a self-contained tool beside static libraries.
    local depends dynamic=no
    depends=$(dpkg-deb --field "$deb" Depends)
    if file -L "$tree/usr/bin/torvik" | grep -q 'dynamically linked' || [[ $linkage == shared ]]; then
        dynamic=yes
    fi
    if [[ $dynamic == yes ]]; then
        [[ $depends == *libc6* ]] || fail "the dependencies do not name libc6: '$depends'"
    else
        [[ -z $depends ]] || fail "a self-contained package depends on: $depends"
    fi
    {
        printf '%s\n' \
            usr/bin/torvik \
            usr/include/torvik/export.hpp \
            usr/include/torvik/lzss/byte_stream.hpp \
            usr/include/torvik/lzss/decoder.hpp \
            usr/include/torvik/lzss/encoder.hpp \
            usr/include/torvik/lzss/format.hpp \
            usr/include/torvik/nolt/container.hpp \
            usr/include/torvik/version.hpp \
            "$libdir/cmake/torvik/torvikConfig.cmake" \
            "$libdir/cmake/torvik/torvikConfigVersion.cmake" \
            "$libdir/cmake/torvik/torvikTargets-release.cmake" \
            "$libdir/cmake/torvik/torvikTargets.cmake" \
            "$libdir/pkgconfig/torvik.pc" \
            usr/share/doc/torvik/README.md \
            usr/share/doc/torvik/copyright \
            usr/share/man/man1/torvik.1.gz
        for library in lzss nolt; do
            if [[ $linkage == shared ]]; then
                printf '%s\n' "$libdir/libtorvik_$library.so" "$libdir/libtorvik_$library.so.${VERSION%%.*}" \
                    "$libdir/libtorvik_$library.so.$VERSION"
            else
                printf '%s\n' "$libdir/libtorvik_$library.a"
            fi
        done
    } | LC_ALL=C sort >"$TEMP/expected"
    (cd "$tree" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$TEMP/deb_files"
    same_list "$TEMP/expected" "$TEMP/deb_files" "the .deb does not hold what it should"
    cmp "$ROOT/LICENSE" "$tree/usr/share/doc/torvik/copyright" || fail "copyright is not the licence"
    gzip -dc "$tree/usr/share/man/man1/torvik.1.gz" | cmp - "$ROOT/man/torvik.1" || fail "the man page"

    # The tarball: the same tree, byte for byte.
    mkdir "$TEMP/tgz"
    tar -xzf "$tgz" -C "$TEMP/tgz"
    diff -r --no-dereference "$tree" "$TEMP/tgz" >&2 || fail "the tarball does not hold the .deb's tree"

    round_trip "$tree/usr/bin/torvik"

    # pkg-config finds the unpacked torvik.pc alone, never the system's.
    local run_env=()
    if [[ $linkage == shared ]]; then
        run_env=(env "LD_LIBRARY_PATH=$tree/$libdir")
    fi
    local pc_dir=$tree/$libdir/pkgconfig
    make_consumer "PKG_CONFIG_LIBDIR=$pc_dir"
    make_consumer "PKG_CONFIG_LIBDIR=$pc_dir" "PKG_CONFIG_SYSROOT_DIR=$tree"

    cmake -S "$ROOT/tests/install/consumer" -B "$TEMP/cmake_consumer" -DCMAKE_PREFIX_PATH="$tree/usr" >/dev/null
    grep -qx "torvik_DIR:PATH=$tree/$libdir/cmake/torvik" "$TEMP/cmake_consumer/CMakeCache.txt" ||
        fail "CMake found another torvik package"
    cmake --build "$TEMP/cmake_consumer" >/dev/null
    "${run_env[@]}" "$TEMP/cmake_consumer/consumer"
}

# The consumer built by make with the flags of the unpacked torvik.pc, and
# run; the arguments are the settings that lead pkg-config to it. Uses
# check_deb's tree and run_env.
make_consumer() {
    local consumer=$TEMP/make_consumer
    rm -rf "$consumer" && mkdir "$consumer"
    echo "with $*: pkg-config --cflags --libs torvik gives $(env "$@" pkg-config --cflags --libs torvik)"
    [[ $(env "$@" pkg-config --cflags torvik) == "-I$tree/"* ]] ||
        fail "pkg-config's flags do not lead into the unpacked tree"
    env "$@" make --no-print-directory -f "$ROOT/tests/install/consumer/Makefile" -C "$consumer"
    "${run_env[@]}" "$consumer/consumer"
}

check_zip() {
    local build=$1
    local zip
    zip=$(package_file "$build" "torvik-${VERSION}-win64.zip")
    echo "$zip:"
    unzip -Z1 "$zip" | LC_ALL=C sort >"$TEMP/zip_files"
    cat "$TEMP/zip_files"
    printf '%s\n' LICENSE.txt README.md torvik.exe >"$TEMP/expected"
    same_list "$TEMP/expected" "$TEMP/zip_files" "the zip does not hold what it should"
    unzip -q "$zip" -d "$TEMP/zip"
    cmp "$ROOT/LICENSE" "$TEMP/zip/LICENSE.txt" || fail "LICENSE.txt is not the licence"
    cmp "$ROOT/README.md" "$TEMP/zip/README.md" || fail "README.md"
    round_trip wine "$TEMP/zip/torvik.exe"
}

case ${1-} in
deb) [[ $# -eq 3 && ($2 == static || $2 == shared) ]] || fail "usage: $0 deb static|shared BUILD_DIR"
    check_deb "$2" "$3" ;;
zip) [[ $# -eq 2 ]] || fail "usage: $0 zip BUILD_DIR"
    check_zip "$2" ;;
*) fail "usage: $0 deb static|shared BUILD_DIR | zip BUILD_DIR" ;;
esac
echo "check_packages: $1 packages hold what they should"
