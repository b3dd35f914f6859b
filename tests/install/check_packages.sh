#!/usr/bin/env bash
# Checks the packages that cpack made in a build folder, as their users meet
# them: what each holds, file by file, and that what it holds works.
#
#   check_packages.sh deb static|shared BUILD_DIR
#       the .debs and the tarball of a build configured for /usr: one
#       package, torvik, for static libraries; torvik, libtorvik1 and
#       libtorvik-dev for shared ones. For each .deb: lintian, with no error
#       and no warning; the control fields, the shlibs file, the ldconfig
#       trigger and the absence of maintainer scripts; the files, exactly,
#       the machine-readable copyright file and the changelog; torvik.pc
#       naming the plain prefix, so that pkg-config prints no system folder.
#       Then the tarball: one top folder holding the .debs' tree. And what
#       they hold at work: the unpacked tool on a real file, and the C++ and
#       C consumers built against the unpacked tree by pkg-config's flags
#       alone (through PKG_CONFIG_SYSROOT_DIR, where the tarball is
#       unpacked, and --define-variable=prefix) and by their CMake
#       packages, the C consumer making the unpacked tool's files.
#   check_packages.sh zip BUILD_DIR
#       the Windows archive: one top folder and its files, exactly, the
#       unpacked torvik.exe on a real file under Wine (WINEPREFIX set up by
#       the caller) and its version resource.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TEMP=$(mktemp -d)
trap 'rm -rf "$TEMP"' EXIT

fail() { printf 'check_packages: %s\n' "$*" >&2; exit 1; }
VERSION=$(sed -n 's/^project(torvik VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[[ -n "$VERSION" ]] || fail "no version in CMakeLists.txt"
MAJOR=${VERSION%%.*}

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

# The files below a folder, one relative path a line, sorted.
files_below() {
    (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}

# A real file compressed and expanded back by the tool given as the command.
round_trip() {
    "$@" f "$ROOT/README.md" "$TEMP/README.nlt" >/dev/null
    "$@" d "$TEMP/README.nlt" "$TEMP/README.txt" >/dev/null
    cmp "$ROOT/README.md" "$TEMP/README.txt" || fail "the packaged tool did not give the README back"
}

# The single folder at the top of an archive's listing (one path a line).
top_folder() {
    local tops
    tops=$(sed 's|/.*||' | LC_ALL=C sort -u)
    [[ $(wc -l <<<"$tops") -eq 1 && -n $tops ]] || fail "$1 does not unpack into one folder: $tops"
    printf '%s\n' "$tops"
}

# lintian on the .debs given, which must report no error and no warning.
# Its informational notes are shown, and pass.
run_lintian() {
    command -v lintian >/dev/null || fail "lintian is not installed"
    echo "lintian $*:"
    local status=0
    lintian --display-info --fail-on error,warning "$@" || status=$?
    ((status == 0)) || fail "lintian reports errors or warnings"
}

# The copyright file in Debian's machine-readable form, for the licence of
# LICENSE: its format, its holders, and the licence's terms word for word.
check_copyright() {
    local file=$1
    [[ $(head -n 1 "$file") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
        fail "$file is not in the machine-readable format"
    grep -qx "Files: \*" "$file" || fail "$file covers no files"
    [[ "Copyright (c) $(sed -n 's/^Copyright: //p' "$file")" == "$(grep '^Copyright' "$ROOT/LICENSE")" ]] ||
        fail "$file names other holders than LICENSE"
    # The terms: every line behind "License: Expat", indented by one space,
    # a lone full stop for an empty line.
    sed -n '/^License: Expat$/,$p' "$file" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$TEMP/terms"
    sed -n '/^Permission is hereby granted/,$p' "$ROOT/LICENSE" | diff -u - "$TEMP/terms" >&2 ||
        fail "$file does not hold the licence's terms"
}

# The changelog as dpkg reads it: an entry for this version at its top,
# signed by the packages' maintainer.
check_changelog() {
    local file=$1 maintainer=$2
    gzip -dc "$file" >"$TEMP/changelog"
    [[ $(dpkg-parsechangelog -l "$TEMP/changelog" -S Version) == "$VERSION" ]] ||
        fail "$file has no entry for $VERSION at its top"
    [[ $(dpkg-parsechangelog -l "$TEMP/changelog" -S Maintainer) == "$maintainer" ]] ||
        fail "$file is signed by another than the maintainer"
}

check_deb() {
    local linkage=$1 build=$2
    local multiarch libdir packages package deb
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    libdir=usr/lib/$multiarch
    if [[ $linkage == shared ]]; then
        packages=(torvik "libtorvik$MAJOR" libtorvik-dev)
    else
        packages=(torvik)
    fi
    local debs=()
    for package in "${packages[@]}"; do
        debs+=("$(package_file "$build" "${package}_${VERSION}_*.deb")")
    done
    [[ $(find "$build" -maxdepth 1 -name '*.deb' | wc -l) -eq ${#packages[@]} ]] || fail "other .debs in $build"
    run_lintian "${debs[@]}"

    local tree=$TEMP/deb maintainer
    mkdir "$tree"
    maintainer=$(dpkg-deb --field "${debs[0]}" Maintainer)
    [[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "the maintainer is no name and address: $maintainer"
    for deb in "${debs[@]}"; do
        package=$(dpkg-deb --field "$deb" Package)
        echo "$deb:"
        dpkg-deb --field "$deb" Package Version Architecture Maintainer Section Priority Depends
        [[ $(dpkg-deb --field "$deb" Version) == "$VERSION" ]] || fail "$package: version"
        [[ $(dpkg-deb --field "$deb" Architecture) == "$(dpkg-architecture -qDEB_HOST_ARCH)" ]] ||
            fail "$package: architecture"
        [[ $(dpkg-deb --field "$deb" Maintainer) == "$maintainer" ]] || fail "$package: another maintainer"
        [[ $(dpkg-deb --field "$deb" Priority) == optional ]] || fail "$package: priority"
        [[ $(dpkg-deb --field "$deb" Description) == *NOLT* ]] || fail "$package: description"
        # dpkg's ldconfig trigger serves the libraries: no package has
        # maintainer scripts.
        dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | LC_ALL=C sort >"$TEMP/control"
        if [[ $package == "libtorvik$MAJOR" ]]; then
            printf '%s\n' control md5sums shlibs triggers | same_list - "$TEMP/control" "$package: control files"
        else
            printf '%s\n' control md5sums | same_list - "$TEMP/control" "$package: control files"
        fi

        mkdir "$TEMP/$package"
        dpkg-deb -x "$deb" "$TEMP/$package"
        dpkg-deb -x "$deb" "$tree"
        check_copyright "$TEMP/$package/usr/share/doc/$package/copyright"
        check_changelog "$TEMP/$package/usr/share/doc/$package/changelog.gz" "$maintainer"
    done

    # What each package holds, and how it depends on the others.
    local headers=(
        usr/include/torvik/export.hpp
        usr/include/torvik/lzss/byte_stream.hpp
        usr/include/torvik/lzss/decoder.hpp
        usr/include/torvik/lzss/encoder.hpp
        usr/include/torvik/lzss/format.hpp
        usr/include/torvik/nolt/container.hpp
        usr/include/torvik/torvik.h
        usr/include/torvik/version.h
        usr/include/torvik/version.hpp
        "$libdir/cmake/torvik/torvikConfig.cmake"
        "$libdir/cmake/torvik/torvikConfigVersion.cmake"
        "$libdir/cmake/torvik/torvikTargets-release.cmake"
        "$libdir/cmake/torvik/torvikTargets.cmake"
        "$libdir/pkgconfig/torvik.pc")
    local tool_files=(usr/bin/torvik usr/share/bash-completion/completions/torvik usr/share/doc/torvik/README.md
        usr/share/doc/torvik/changelog.gz usr/share/doc/torvik/copyright usr/share/man/man1/torvik.1.gz)
    local libraries=(torvik torvik_lzss torvik_nolt)
    local library_files=() link_files=() static_files=() library
    for library in "${libraries[@]}"; do
        library_files+=("$libdir/lib$library.so.$MAJOR" "$libdir/lib$library.so.$VERSION")
        link_files+=("$libdir/lib$library.so")
        static_files+=("$libdir/lib$library.a")
    done
    # A self-contained tool loads no shared library at all: it depends on
    # nothing; one that links the shared C library depends on libc6 at
    # least, as dpkg-shlibdeps finds.
    local self_contained=no
    if file -L "$tree/usr/bin/torvik" | grep -q 'static-pie linked'; then
        self_contained=yes
        tool_files+=(usr/share/lintian/overrides/torvik)
        grep -qx 'torvik: shared-library-lacks-prerequisites \[usr/bin/torvik\]' \
            "$tree/usr/share/lintian/overrides/torvik" || fail "the lintian override"
    fi
    if [[ $linkage == shared ]]; then
        expect_package torvik devel "libtorvik$MAJOR (>= $VERSION), libc6*" "${tool_files[@]}"
        expect_package "libtorvik$MAJOR" libs "libc6*libstdc++6*" "${library_files[@]}" \
            "usr/share/doc/libtorvik$MAJOR/changelog.gz" "usr/share/doc/libtorvik$MAJOR/copyright"
        expect_package libtorvik-dev libdevel "libtorvik$MAJOR (= $VERSION)" "${headers[@]}" "${link_files[@]}" \
            usr/share/doc/libtorvik-dev/changelog.gz usr/share/doc/libtorvik-dev/copyright
        # What packages that link the libraries are to depend on.
        dpkg-deb --info "$(package_file "$build" "libtorvik${MAJOR}_${VERSION}_*.deb")" shlibs >"$TEMP/shlibs"
        for library in "${libraries[@]}"; do
            printf 'lib%s %s libtorvik%s (>= %s)\n' "$library" "$MAJOR" "$MAJOR" "$VERSION"
        done | same_list - "$TEMP/shlibs" "the shlibs file"
        [[ $(dpkg-deb --info "$(package_file "$build" "libtorvik${MAJOR}_${VERSION}_*.deb")" triggers) == \
            "activate-noawait ldconfig" ]] || fail "no ldconfig trigger"
    elif [[ $self_contained == yes ]]; then
        expect_package torvik devel "" "${tool_files[@]}" "${headers[@]}" "${static_files[@]}"
    else
        expect_package torvik devel "*libc6*" "${tool_files[@]}" "${headers[@]}" "${static_files[@]}"
    fi
    # The man page as the build made it from its source, naming this version.
    gzip -dc "$tree/usr/share/man/man1/torvik.1.gz" >"$TEMP/torvik.1"
    cmp "$TEMP/torvik.1" "$build/man/torvik.1" || fail "the man page"
    grep -q "^\.TH TORVIK 1 .* \"TORVIK $VERSION\"" "$TEMP/torvik.1" || fail "the man page's version"

    # torvik.pc names the plain prefix, so pkg-config leaves out the system
    # folders that it leads to: a program built against the installed
    # package gets no -I/usr/include, nor -L for the system's libraries.
    local pc=$tree/$libdir/pkgconfig/torvik.pc
    grep -qx 'prefix=/usr' "$pc" || fail "torvik.pc names another prefix than /usr: $(grep '^prefix=' "$pc")"
    [[ -z $(PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config --cflags torvik) ]] ||
        fail "pkg-config prints a system folder: $(PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config --cflags torvik)"
    [[ $(PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config --libs torvik) != *-L* ]] ||
        fail "pkg-config prints a system library folder"

    # The tarball: one folder, holding the .debs' tree byte for byte.
    local tgz top
    tgz=$(package_file "$build" "torvik-${VERSION}-*.tar.gz")
    top=$(tar -tzf "$tgz" | top_folder "$tgz")
    [[ $top == "$(basename "$tgz" .tar.gz)" ]] || fail "the tarball's folder is $top"
    mkdir "$TEMP/tgz"
    tar -xzf "$tgz" -C "$TEMP/tgz"
    diff -r --no-dereference "$tree" "$TEMP/tgz/$top" >&2 || fail "the tarball does not hold the .debs' tree"

    # The unpacked tool, which finds any shared libraries of its own beside
    # it; the consumers, which are told where the libraries are.
    round_trip "$tree/usr/bin/torvik"
    local run_env=()
    if [[ $linkage == shared ]]; then
        run_env=(env "LD_LIBRARY_PATH=$tree/$libdir")
    fi
    make_c_files "$tree/usr/bin/torvik"

    # The tarball used where it is unpacked: pkg-config is told the folder
    # it is in, as a system root, or the prefix in its place.
    local unpacked=$TEMP/tgz/$top pc_dir=$TEMP/tgz/$top/$libdir/pkgconfig
    build_consumers "$unpacked" "$linkage" "PKG_CONFIG_LIBDIR=$pc_dir" "PKG_CONFIG_SYSROOT_DIR=$unpacked"
    build_consumers "$unpacked" "$linkage" "PKG_CONFIG_LIBDIR=$pc_dir" -- "--define-variable=prefix=$unpacked/usr"

    # Both consumers by their CMake packages, from the .debs' tree.
    cmake -S "$ROOT/tests/install/consumer" -B "$TEMP/cmake_consumer" -DCMAKE_PREFIX_PATH="$tree/usr" >/dev/null
    grep -qx "torvik_DIR:PATH=$tree/$libdir/cmake/torvik" "$TEMP/cmake_consumer/CMakeCache.txt" ||
        fail "CMake found another torvik package"
    cmake --build "$TEMP/cmake_consumer" >/dev/null
    "${run_env[@]}" "$TEMP/cmake_consumer/consumer"
    cmake -S "$ROOT/tests/install/c_consumer" -B "$TEMP/cmake_c_consumer" -DCMAKE_PREFIX_PATH="$tree/usr" >/dev/null
    cmake --build "$TEMP/cmake_c_consumer" >/dev/null
    "${run_env[@]}" "$TEMP/cmake_c_consumer/c_consumer" check "$TEMP/c_files"
}

# One package's section, its dependencies (a glob; empty for none) and its
# files, exactly. Uses check_deb's build and TEMP/PACKAGE, its unpacked tree.
expect_package() {
    local package=$1 section=$2 depends=$3
    shift 3
    local deb actual
    deb=$(package_file "$build" "${package}_${VERSION}_*.deb")
    [[ $(dpkg-deb --field "$deb" Section) == "$section" ]] || fail "$package: section"
    actual=$(dpkg-deb --field "$deb" Depends)
    if [[ -z $depends ]]; then
        [[ -z $actual ]] || fail "$package depends on: $actual"
    else
        # shellcheck disable=SC2053 # a glob, on purpose
        [[ $actual == $depends ]] || fail "$package depends on '$actual', not '$depends'"
    fi
    printf '%s\n' "$@" | LC_ALL=C sort >"$TEMP/expected"
    files_below "$TEMP/$package" >"$TEMP/files"
    same_list "$TEMP/expected" "$TEMP/files" "$package does not hold what it should"
}

# The tool's files of the C consumer's sample: each compression switch with
# ID 5, and each result expanded again, in TEMP/c_files.
make_c_files() {
    local tool=$1 switch
    mkdir "$TEMP/c_files"
    cc -std=c99 -o "$TEMP/sample_writer" "$ROOT/tests/install/c_consumer/main.c" \
        $(PKG_CONFIG_LIBDIR=$tree/$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$tree pkg-config --cflags --libs --static torvik)
    "${run_env[@]}" "$TEMP/sample_writer" write "$TEMP/c_files"
    for switch in c e f; do
        (cd "$TEMP/c_files" && "$tool" "${switch}5" sample.frb "sample.$switch.nlt" >/dev/null &&
            "$tool" d5 "sample.$switch.nlt" "sample.$switch.out" >/dev/null)
    done
}

# The C++ consumer built by make and the C consumer by cc, with the flags of
# the unpacked torvik.pc and nothing else, and run: a C program linking the
# static libraries asks for --static. The arguments are the settings that
# lead pkg-config there, then, after --, its own options. Uses check_deb's
# run_env and TEMP/c_files.
build_consumers() {
    local unpacked=$1 linkage=$2
    shift 2
    local settings=() options=()
    while (($#)) && [[ $1 != -- ]]; do settings+=("$1"); shift; done
    (($#)) && shift
    options=("$@")
    local consumer=$TEMP/make_consumer static=()
    [[ $linkage == static ]] && static=(--static)
    rm -rf "$consumer" && mkdir "$consumer"
    local flags
    flags=$(env "${settings[@]}" pkg-config "${options[@]}" --cflags --libs torvik)
    echo "with ${settings[*]} ${options[*]}: pkg-config --cflags --libs torvik gives $flags"
    [[ $flags == "-I$unpacked/usr/include -L$unpacked/"* ]] || fail "pkg-config's flags do not lead into $unpacked"
    env "${settings[@]}" make --no-print-directory -f "$ROOT/tests/install/consumer/Makefile" -C "$consumer" \
        PKG_CONFIG="pkg-config ${options[*]}"
    "${run_env[@]}" "$consumer/consumer"
    # shellcheck disable=SC2046 # the flags are words
    cc -std=c11 -pedantic-errors -Wall -Wextra -Werror -o "$consumer/c_consumer" \
        "$ROOT/tests/install/c_consumer/main.c" \
        $(env "${settings[@]}" pkg-config "${options[@]}" --cflags --libs "${static[@]}" torvik)
    "${run_env[@]}" "$consumer/c_consumer" check "$TEMP/c_files"
}

check_zip() {
    local build=$1
    local zip top
    zip=$(package_file "$build" "torvik-${VERSION}-win64.zip")
    echo "$zip:"
    unzip -Z1 "$zip" | LC_ALL=C sort >"$TEMP/zip_files"
    cat "$TEMP/zip_files"
    top=$(top_folder "$zip" <"$TEMP/zip_files")
    [[ $top == "torvik-${VERSION}-win64" ]] || fail "the zip's folder is $top"
    printf "$top/%s\n" LICENSE.txt README.md torvik.exe >"$TEMP/expected"
    same_list "$TEMP/expected" "$TEMP/zip_files" "the zip does not hold what it should"
    unzip -q "$zip" -d "$TEMP/zip"
    cmp "$ROOT/LICENSE" "$TEMP/zip/$top/LICENSE.txt" || fail "LICENSE.txt is not the licence"
    cmp "$ROOT/README.md" "$TEMP/zip/$top/README.md" || fail "README.md"
    round_trip wine "$TEMP/zip/$top/torvik.exe"
    local description
    description=$(sed -n 's/^ *DESCRIPTION "\(.*\)")*$/\1/p' "$ROOT/CMakeLists.txt")
    wine "$build/tests/link/check_version_resource.exe" "$TEMP/zip/$top/torvik.exe" "$VERSION" "$description" \
        "$ROOT/LICENSE" || fail "torvik.exe's version resource"
}

case ${1-} in
deb) [[ $# -eq 3 && ($2 == static || $2 == shared) ]] || fail "usage: $0 deb static|shared BUILD_DIR"
    check_deb "$2" "$3" ;;
zip) [[ $# -eq 2 ]] || fail "usage: $0 zip BUILD_DIR"
    check_zip "$2" ;;
*) fail "usage: $0 deb static|shared BUILD_DIR | zip BUILD_DIR" ;;
esac
echo "check_packages: $1 packages hold what they should"
