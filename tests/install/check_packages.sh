#!/usr/bin/env bash
# Checks the packages that cpack made in a build folder, as their users meet
# them: what each holds, file by file, and that what it holds works.
#
#   check_packages.sh deb BUILD_DIR
#       the .debs of a build with shared libraries configured for /usr:
#       torvik, libtorvik1, libtorvik-dev and python3-torvik, and no other.
#       For each: lintian, with no error and no warning; the control fields,
#       Multi-Arch among them, the control files (the symbols and shlibs
#       files and the ldconfig trigger of libtorvik1, the postinst and prerm
#       of python3-torvik that compile and remove its bytecode, and no
#       other maintainer script); its files, exactly; the machine-readable
#       copyright file and the changelog; and torvik's README with the
#       pages that it leads to. Then all four installed together by dpkg
#       into a root of their own, beside the system's packages that they
#       depend on, so that a file that two of them hold or a dependency that
#       nothing meets fails; and used there: the tool on a real file, the
#       C++ and C consumers built by pkg-config's flags alone (through
#       PKG_CONFIG_SYSROOT_DIR and through --define-variable=prefix) and by
#       their CMake packages, a C program linked with the static libraries
#       alone, and `import torvik` in Debian's python3, on the libtorvik1 of
#       that root, each making the tool's files byte for byte. Last,
#       python3-torvik purged from the root leaves nothing of itself, the
#       bytecode that the import wrote included.
#   check_packages.sh tarball BUILD_DIR
#       the tarball of a build with static libraries: one top folder and its
#       files, exactly, the README's pages among them; the self-contained
#       tool in it on a real file; and the consumers built against it by
#       pkg-config's flags and by CMake, where it is unpacked and again
#       after it has been moved.
#   check_packages.sh zip tool|library BUILD_DIR
#       a Windows zip, with WINEPREFIX set up by the caller. The tool's, of a
#       static build: one top folder and its files, exactly, the README's
#       pages among them, the unpacked torvik.exe on a real file under Wine
#       and its version resource. The libraries', of a shared build: one top
#       folder and its files, exactly, the README's pages among them;
#       torvik.dll importing nothing but Windows' own DLLs, and torvik.def
#       naming it and the calls of torvik.h; and the C consumer
#       built against it by its CMake package, by pkg-config's flags with
#       -static, and by an import library made of torvik.def, each run under
#       Wine with torvik.dll alone beside it, making the files that the
#       build's torvik.exe makes on the zip's DLLs.
# Wherever a package holds the README, each file that a relative link of
# the README, or of a page that it leads to, names is beside it, at the
# path that the link gives, as in the sources.
# Every package's entries must have the modes that their kinds give them,
# whatever the umask of the build (cmake/package_modes.cmake).
set -euo pipefail
# How the tests run what a package holds: the settings that lead programs to
# its shared libraries, if any.
run_env=()
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TEMP=$(mktemp -d)
trap 'rm -rf "$TEMP"' EXIT

fail() { printf 'check_packages: %s\n' "$*" >&2; exit 1; }
VERSION=$(sed -n 's/^project(torvik VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[[ -n "$VERSION" ]] || fail "no version in CMakeLists.txt"
MAJOR=${VERSION%%.*}

# The public headers, below the include folder, as the install test has
# them.
mapfile -t HEADERS <"$ROOT/tests/install/public_headers.txt"
# The CMake package, below the library folder.
CMAKE_FILES=(cmake/torvik/torvikConfig.cmake cmake/torvik/torvikConfigVersion.cmake
    cmake/torvik/torvikTargets-release.cmake cmake/torvik/torvikTargets.cmake)
LIBRARIES=(torvik torvik_lzss torvik_nolt)
# The names of the C interface's man page, torvik(3), one a call: the calls
# that torvik.h declares.
C_CALLS=($(sed -n 's/^TORVIK_C_API [^;(]*[ *]\(torvik_[a-z0-9_]*\)(.*/\1/p' "$ROOT/capi/include/torvik/torvik.h" |
    LC_ALL=C sort))
((${#C_CALLS[@]})) || fail "no calls found in torvik.h"

# The README and every file that its relative links lead to, and the links
# of the pages that those lead to, one after another, each as its path in
# the sources: what a package holds beside the README, at those same paths,
# for every link to work there. A link that leads out of the sources or to
# no file in them fails.
DOCUMENTATION=()
follow_links() {
    local queue=(README.md) page target found
    while ((${#queue[@]})); do
        page=${queue[0]}
        queue=("${queue[@]:1}")
        DOCUMENTATION+=("$page")
        [[ $page == *.md ]] || continue
        while read -r target; do
            target=${target%%#*}
            [[ -n $target && $target != *:* ]] || continue
            found=$(realpath -m --relative-to="$ROOT" "$ROOT/$(dirname "$page")/$target")
            [[ $found != ../* && $found != .. ]] || fail "$page links to $target, outside the sources"
            [[ -f $ROOT/$found ]] || fail "$page links to $target, which is no file"
            [[ " ${DOCUMENTATION[*]} ${queue[*]} " == *" $found "* ]] || queue+=("$found")
        done < <(grep -o '\]([^)[:space:]]*)' "$ROOT/$page" | sed 's/^](//; s/)$//')
    done
}
follow_links
((${#DOCUMENTATION[@]} > 1)) || fail "no link of the README leads to a file"

# The README and the files it leads to, each at its path below the folder
# given, where a package holds them: a link with no installed file beside
# it, or a file that is not the one of the sources, fails.
check_documentation() {
    local folder=$1 file
    for file in "${DOCUMENTATION[@]}"; do
        [[ -f $folder/$file ]] || fail "$folder has no $file, which the README's links lead to"
        cmp "$ROOT/$file" "$folder/$file" || fail "$folder/$file is not the one of the sources"
    done
}

# The paths of the README and the files it leads to below the folder given,
# one a line.
documentation_files() {
    printf "$1/%s\n" "${DOCUMENTATION[@]}"
}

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

# Each argument on a line of its own, sorted, into the file named first.
sorted_list() {
    local file=$1
    shift
    printf '%s\n' "$@" | LC_ALL=C sort >"$file"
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

# The modes of an archive's entries, read as lines of a mode string and a
# path on standard input, whatever the umask of the build that made it:
# every folder 0755, every program named in the arguments 0755, every other
# file 0644; a symbolic link has the only mode there is.
check_modes() {
    local what=$1 mode path count=0
    shift
    local programs=" $* "
    while read -r mode path; do
        count=$((count + 1))
        case $mode in
        l*) continue ;;
        d*) [[ $mode == drwxr-xr-x ]] || fail "$what: the folder $path is $mode, not drwxr-xr-x" ;;
        *)
            if [[ $programs == *" $path "* ]]; then
                [[ $mode == -rwxr-xr-x ]] || fail "$what: the program $path is $mode, not -rwxr-xr-x"
            else
                [[ $mode == -rw-r--r-- ]] || fail "$what: $path is $mode, not -rw-r--r--"
            fi
            ;;
        esac
    done
    ((count)) || fail "$what lists nothing"
}

# A tar archive's listing (tar -tv on standard input) as check_modes reads
# it: no path in a package has a space.
tar_modes() {
    awk '{ print $1, $6 }'
}

# The man pages below a folder that `man` searches (share/man), as the
# build made them; the plain pages of an install or the compressed ones of
# a package (SUFFIX .gz). Each of torvik(3)'s names is a link to it.
check_man_pages() {
    local man=$1 build=$2 suffix=${3:-} section page call
    for section in 1 3; do
        page=$man/man$section/torvik.$section$suffix
        [[ -f $page ]] || continue
        if [[ -n $suffix ]]; then gzip -dc "$page"; else cat "$page"; fi >"$TEMP/torvik.$section"
        cmp "$TEMP/torvik.$section" "$build/man/torvik.$section" || fail "$page is not the build's man page"
        grep -q "^\.TH TORVIK $section .* \"TORVIK $VERSION\"" "$TEMP/torvik.$section" || fail "$page's version"
    done
    for call in "${C_CALLS[@]}"; do
        page=$man/man3/$call.3$suffix
        [[ -f $man/man3/torvik.3$suffix ]] || break
        [[ -L $page && $(readlink "$page") == "torvik.3$suffix" ]] || fail "$page is no link to torvik.3$suffix"
    done
}

# The files that `man` finds for the tool and for the C interface.
man_page_files() {
    local suffix=$1 call
    printf 'share/man/man1/torvik.1%s\n' "$suffix"
    printf 'share/man/man3/torvik.3%s\n' "$suffix"
    for call in "${C_CALLS[@]}"; do
        printf 'share/man/man3/%s.3%s\n' "$call" "$suffix"
    done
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
    local build=$1
    local arch multiarch libdir package deb
    arch=$(dpkg-architecture -qDEB_HOST_ARCH)
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    libdir=usr/lib/$multiarch
    # Each package, its architecture, Multi-Arch field (dpkg reads none as no),
    # section, dependencies (a glob) and control files.
    local -A architecture=([torvik]=$arch ["libtorvik$MAJOR"]=$arch [libtorvik-dev]=$arch [python3-torvik]=all)
    local -A multi_arch=([torvik]=foreign ["libtorvik$MAJOR"]=same [libtorvik-dev]=same [python3-torvik]=no)
    local -A section=([torvik]=devel ["libtorvik$MAJOR"]=libs [libtorvik-dev]=libdevel [python3-torvik]=python)
    local -A depends=(
        [torvik]="libtorvik$MAJOR (>= $VERSION), libc6*libstdc++6*"
        ["libtorvik$MAJOR"]="libc6*libstdc++6*"
        [libtorvik-dev]="libtorvik$MAJOR (= $VERSION)"
        [python3-torvik]="libtorvik$MAJOR (>= $VERSION), python3 (>= 3.8)")
    local -A control=([torvik]="control md5sums" ["libtorvik$MAJOR"]="control md5sums shlibs symbols triggers"
        [libtorvik-dev]="control md5sums" [python3-torvik]="control md5sums postinst prerm")
    local packages=(torvik "libtorvik$MAJOR" libtorvik-dev python3-torvik)
    local debs=()
    for package in "${packages[@]}"; do
        debs+=("$(package_file "$build" "${package}_${VERSION}_${architecture[$package]}.deb")")
    done
    [[ $(find "$build" -maxdepth 1 -name '*.deb' | wc -l) -eq ${#packages[@]} ]] || fail "other .debs in $build"
    run_lintian "${debs[@]}"

    local maintainer actual
    maintainer=$(dpkg-deb --field "${debs[0]}" Maintainer)
    [[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "the maintainer is no name and address: $maintainer"
    for deb in "${debs[@]}"; do
        package=$(dpkg-deb --field "$deb" Package)
        echo "$deb:"
        dpkg-deb --field "$deb" Package Version Architecture Multi-Arch Maintainer Section Priority Depends
        [[ $(dpkg-deb --field "$deb" Version) == "$VERSION" ]] || fail "$package: version"
        [[ $(dpkg-deb --field "$deb" Architecture) == "${architecture[$package]}" ]] || fail "$package: architecture"
        actual=$(dpkg-deb --field "$deb" Multi-Arch)
        [[ $actual == "${multi_arch[$package]}" ]] || fail "$package: Multi-Arch: $actual"
        [[ $(dpkg-deb --field "$deb" Maintainer) == "$maintainer" ]] || fail "$package: another maintainer"
        [[ $(dpkg-deb --field "$deb" Section) == "${section[$package]}" ]] || fail "$package: section"
        [[ $(dpkg-deb --field "$deb" Priority) == optional ]] || fail "$package: priority"
        [[ $(dpkg-deb --field "$deb" Description) == *NOLT* ]] || fail "$package: description"
        actual=$(dpkg-deb --field "$deb" Depends)
        # shellcheck disable=SC2053 # a glob, on purpose
        [[ $actual == ${depends[$package]} ]] || fail "$package depends on '$actual', not '${depends[$package]}'"
        # dpkg's ldconfig trigger serves the libraries: only the Python
        # package has maintainer scripts, for its bytecode.
        dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | LC_ALL=C sort >"$TEMP/control"
        # shellcheck disable=SC2086 # a list of words
        sorted_list "$TEMP/expected" ${control[$package]}
        same_list "$TEMP/expected" "$TEMP/control" "$package: control files"

        # Its modes and owners, whoever made it and with whatever umask: the
        # tool is the one program, and every file is root's, as dpkg
        # installs it.
        dpkg-deb --fsys-tarfile "$deb" | tar -tv | tar_modes | check_modes "$package" ./usr/bin/torvik
        # Of the control files, the maintainer scripts are programs.
        dpkg-deb --ctrl-tarfile "$deb" | tar -tv | tar_modes |
            check_modes "$package's control files" ./preinst ./postinst ./prerm ./postrm
        actual=$({ dpkg-deb --fsys-tarfile "$deb" | tar -tv; dpkg-deb --ctrl-tarfile "$deb" | tar -tv; } |
            awk '$2 != "root/root" { print $2, $6 }')
        [[ -z $actual ]] || fail "$package holds files that are not root's: $actual"
        mkdir "$TEMP/$package"
        dpkg-deb -x "$deb" "$TEMP/$package"
        check_copyright "$TEMP/$package/usr/share/doc/$package/copyright"
        check_changelog "$TEMP/$package/usr/share/doc/$package/changelog.gz" "$maintainer"
    done

    # What each package holds, exactly.
    local library call
    docs() { printf 'usr/share/doc/%s/changelog.gz\nusr/share/doc/%s/copyright\n' "$1" "$1"; }
    {
        printf '%s\n' usr/bin/torvik usr/share/bash-completion/completions/torvik
        documentation_files usr/share/doc/torvik
        printf 'usr/share/man/man1/torvik.1.gz\n'
        docs torvik
    } | LC_ALL=C sort >"$TEMP/expected.torvik"
    {
        for library in "${LIBRARIES[@]}"; do
            printf '%s\n' "$libdir/lib$library.so.$MAJOR" "$libdir/lib$library.so.$VERSION"
        done
        docs "libtorvik$MAJOR"
    } | LC_ALL=C sort >"$TEMP/expected.libtorvik$MAJOR"
    {
        printf 'usr/include/%s\n' "${HEADERS[@]}"
        printf "$libdir/%s\n" "${CMAKE_FILES[@]}" pkgconfig/torvik.pc
        for library in "${LIBRARIES[@]}"; do
            printf '%s\n' "$libdir/lib$library.so" "$libdir/lib$library.a"
        done
        man_page_files .gz | grep man3 | sed 's|^|usr/|'
        docs libtorvik-dev
    } | LC_ALL=C sort >"$TEMP/expected.libtorvik-dev"
    {
        printf 'usr/lib/python3/dist-packages/torvik/%s\n' __init__.py _library.py _version.py py.typed
        docs python3-torvik
    } | LC_ALL=C sort >"$TEMP/expected.python3-torvik"
    for package in "${packages[@]}"; do
        files_below "$TEMP/$package" >"$TEMP/files"
        same_list "$TEMP/expected.$package" "$TEMP/files" "$package does not hold what it should"
    done
    file -L "$TEMP/torvik/usr/bin/torvik" | grep -q 'dynamically linked' || fail "the packaged tool is not linked to the shared libraries"
    [[ -z $(find "$TEMP/python3-torvik" -name '*.so*') ]] || fail "python3-torvik carries a library of its own"

    # What packages that link the libraries are to depend on: the symbols
    # file, call by call for the C interface, and the shlibs file.
    local library_deb=${debs[1]}
    dpkg-deb --info "$library_deb" shlibs >"$TEMP/shlibs"
    for library in "${LIBRARIES[@]}"; do
        printf 'lib%s %s libtorvik%s (>= %s)\n' "$library" "$MAJOR" "$MAJOR" "$VERSION"
    done | same_list - "$TEMP/shlibs" "the shlibs file"
    dpkg-deb --info "$library_deb" symbols >"$TEMP/symbols"
    for library in "${LIBRARIES[@]}"; do
        grep -qx "lib$library.so.$MAJOR libtorvik$MAJOR #MINVER#" "$TEMP/symbols" ||
            fail "the symbols file has no entry for lib$library.so.$MAJOR"
    done
    for call in "${C_CALLS[@]}"; do
        grep -Eq "^ $call@TORVIK_[0-9]+\.[0-9]+ [0-9]+\.[0-9]+\.[0-9]+$" "$TEMP/symbols" ||
            fail "the symbols file has no versioned $call"
    done
    [[ $(dpkg-deb --info "$library_deb" triggers) == "activate-noawait ldconfig" ]] || fail "no ldconfig trigger"

    check_documentation "$TEMP/torvik/usr/share/doc/torvik"
    check_man_pages "$TEMP/torvik/usr/share/man" "$build" .gz
    check_man_pages "$TEMP/libtorvik-dev/usr/share/man" "$build" .gz

    # torvik.pc names the plain prefix, so pkg-config leaves out the system
    # folders that it leads to: a program built against the installed
    # package gets no -I/usr/include, nor -L for the system's libraries.
    local pc=$TEMP/libtorvik-dev/$libdir/pkgconfig/torvik.pc
    grep -qx 'prefix=/usr' "$pc" || fail "torvik.pc names another prefix than /usr: $(grep '^prefix=' "$pc")"
    [[ -z $(PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config --cflags torvik) ]] ||
        fail "pkg-config prints a system folder: $(PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config --cflags torvik)"
    [[ $(PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config --libs torvik) != *-L* ]] ||
        fail "pkg-config prints a system library folder"

    # All four installed at once by dpkg, into a root whose database holds
    # the system's packages that they depend on, as installed here: dpkg
    # refuses a file that two packages hold, and a dependency that nothing
    # meets. Maintainer scripts run outside the root, which has no shell,
    # with DPKG_ROOT naming it.
    local root=$TEMP/root dependency
    mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/triggers"
    for dependency in libc6 libgcc-s1 libstdc++6 python3; do
        dpkg-query --status "$dependency" >>"$root/var/lib/dpkg/status"
        echo >>"$root/var/lib/dpkg/status"
        : >"$root/var/lib/dpkg/info/$(dpkg-query -W -f='${binary:Package}' "$dependency").list"
    done
    local in_root=(dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null)
    "${in_root[@]}" --install "${debs[@]}" >/dev/null
    for package in "${packages[@]}"; do
        [[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$package") == "install ok installed" ]] ||
            fail "dpkg did not install $package"
    done

    # The installed tool, which finds its own libraries; the consumers,
    # which are told where the libraries are.
    round_trip "$root/usr/bin/torvik"
    run_env=(env "LD_LIBRARY_PATH=$root/$libdir")
    local pc_dir=$root/$libdir/pkgconfig
    make_c_files "$root/usr/bin/torvik" "$pc_dir" "$root"
    build_consumers "$root" shared "PKG_CONFIG_LIBDIR=$pc_dir" "PKG_CONFIG_SYSROOT_DIR=$root"
    build_consumers "$root" shared "PKG_CONFIG_LIBDIR=$pc_dir" -- "--define-variable=prefix=$root/usr"
    build_cmake_consumers "$root/usr" "$root/$libdir/cmake/torvik"

    # The static libraries of libtorvik-dev, linked in by a C program that
    # then needs no library of libtorvik1 to run.
    # shellcheck disable=SC2046 # the flags are words
    cc -std=c11 -pedantic-errors -Wall -Wextra -Werror -o "$TEMP/static_c_consumer" \
        "$ROOT/tests/install/c_consumer/main.c" \
        $(PKG_CONFIG_LIBDIR=$pc_dir PKG_CONFIG_SYSROOT_DIR=$root pkg-config --cflags torvik) \
        -L"$root/$libdir" -Wl,-Bstatic -ltorvik -ltorvik_nolt -ltorvik_lzss -Wl,-Bdynamic \
        $(PKG_CONFIG_LIBDIR=$pc_dir pkg-config --libs-only-other --libs-only-l --static torvik | sed 's/-ltorvik[a-z_]* //g')
    ! readelf -d "$TEMP/static_c_consumer" | grep -q 'NEEDED.*libtorvik' ||
        fail "the C program linked with the static libraries needs a shared one"
    "$TEMP/static_c_consumer" check "$TEMP/c_files"

    # The Python package, imported by Debian's python3 from the root, on
    # the libtorvik.so.1 of the root, making the tool's files.
    PYTHONPATH=$root/usr/lib/python3/dist-packages LD_LIBRARY_PATH=$root/$libdir /usr/bin/python3 - \
        "$root" "$TEMP/c_files" "$VERSION" <<'PYTHON' || fail "the installed Python package"
import pathlib
import sys

import torvik

root, files, version = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
assert torvik.__file__.startswith(root + "/usr/lib/python3/dist-packages/torvik/"), torvik.__file__
mapped = {line.split()[-1] for line in open("/proc/self/maps") if "libtorvik.so" in line}
assert mapped and all(path.startswith(root + "/") for path in mapped), mapped
assert torvik.version() == version, torvik.version()
sample = (files / "sample.frb").read_bytes()
for mode, switch in ((torvik.Mode.CUT, "c"), (torvik.Mode.AUTO, "e"), (torvik.Mode.FORCED, "f")):
    nolt = torvik.pack(sample, mode, file_id=5)
    assert nolt == (files / f"sample.{switch}.nlt").read_bytes(), switch
    assert torvik.unpack(nolt, file_id=5) == (files / f"sample.{switch}.out").read_bytes(), switch
print(f"import torvik: {torvik.__file__}, on {sorted(mapped)[0]}")
PYTHON

    # An import writes bytecode beside the modules, as any import by a user
    # who may write there does; purged, the package takes it along, and no
    # torvik is left to import as an empty namespace package.
    local python_dir=$root/usr/lib/python3/dist-packages/torvik
    env -u PYTHONDONTWRITEBYTECODE PYTHONPATH="$root/usr/lib/python3/dist-packages" \
        LD_LIBRARY_PATH="$root/$libdir" /usr/bin/python3 -c 'import torvik' || fail "the installed Python package"
    [[ -n $(find "$python_dir" -name '*.pyc') ]] || fail "the import of torvik wrote no bytecode to remove"
    "${in_root[@]}" --purge python3-torvik >/dev/null
    [[ ! -e $python_dir ]] || fail "python3-torvik, purged, left $(find "$python_dir" | tr '\n' ' ')"
}

check_tarball() {
    local build=$1
    local tgz top pc libdir
    tgz=$(package_file "$build" "torvik-${VERSION}-*.tar.gz")
    tar -tzf "$tgz" | grep -v '/$' | LC_ALL=C sort -u >"$TEMP/tgz_files"
    top=$(top_folder "$tgz" <"$TEMP/tgz_files")
    [[ $top == "$(basename "$tgz" .tar.gz)" ]] || fail "the tarball's folder is $top"
    # The library folder is the install's: lib, or the multiarch one for a
    # build configured for /usr.
    pc=$(grep '/pkgconfig/torvik.pc$' "$TEMP/tgz_files") || fail "the tarball holds no torvik.pc"
    libdir=${pc#"$top"/}
    libdir=${libdir%/pkgconfig/torvik.pc}
    {
        printf '%s\n' bin/torvik share/bash-completion/completions/torvik share/doc/torvik/LICENSE \
            "$libdir/pkgconfig/torvik.pc"
        documentation_files share/doc/torvik
        printf 'include/%s\n' "${HEADERS[@]}"
        printf "$libdir/%s\n" "${CMAKE_FILES[@]}"
        printf "$libdir/lib%s.a\n" "${LIBRARIES[@]}"
        man_page_files ""
    } | sed "s|^|$top/|" | LC_ALL=C sort >"$TEMP/expected"
    same_list "$TEMP/expected" "$TEMP/tgz_files" "the tarball does not hold what it should"
    # Unpacked into /usr/local, its folders become the system's: none may
    # shut other users out.
    tar -tvzf "$tgz" | tar_modes | check_modes "the tarball" "$top/bin/torvik"
    mkdir "$TEMP/tgz"
    tar -xzf "$tgz" -C "$TEMP/tgz"
    local unpacked=$TEMP/tgz/$top
    cmp "$ROOT/LICENSE" "$unpacked/share/doc/torvik/LICENSE" || fail "the licence"
    check_documentation "$unpacked/share/doc/torvik"
    check_man_pages "$unpacked/share/man" "$build"
    # The tool loads no shared library at all.
    file -L "$unpacked/bin/torvik" | grep -q 'static-pie linked' || fail "the tarball's tool is not self-contained"
    round_trip "$unpacked/bin/torvik"
    grep -qx 'prefix=${pcfiledir}/'"$(realpath --relative-to="$unpacked/$libdir/pkgconfig" "$unpacked")" \
        "$unpacked/$libdir/pkgconfig/torvik.pc" || fail "torvik.pc does not find the tree from its own folder"

    # Built against where it is unpacked, and again after moving it: the
    # tree needs telling nothing but where its torvik.pc or its CMake
    # package is.
    run_env=()
    make_c_files "$unpacked/bin/torvik" "$unpacked/$libdir/pkgconfig"
    local place
    for place in "$unpacked" "$TEMP/moved/$top"; do
        if [[ $place != "$unpacked" ]]; then
            mkdir "$TEMP/moved"
            mv "$unpacked" "$place"
        fi
        build_consumers "$place" static "PKG_CONFIG_LIBDIR=$place/$libdir/pkgconfig"
        build_cmake_consumers "$place" "$place/$libdir/cmake/torvik"
    done
}

# The tool's files of the C consumer's sample: each compression switch with
# ID 5, and each result expanded again, in TEMP/c_files. The sample writer
# is built with the flags of the torvik.pc in the folder given, read under
# the system root given, if any. Uses the caller's run_env.
make_c_files() {
    local tool=$1 pc_dir=$2 sysroot=${3:-} switch flags
    flags=$(PKG_CONFIG_LIBDIR=$pc_dir PKG_CONFIG_SYSROOT_DIR=$sysroot pkg-config --cflags --libs --static torvik)
    mkdir "$TEMP/c_files"
    # shellcheck disable=SC2086 # the flags are words
    cc -std=c99 -o "$TEMP/sample_writer" "$ROOT/tests/install/c_consumer/main.c" $flags
    "${run_env[@]}" "$TEMP/sample_writer" write "$TEMP/c_files"
    for switch in c e f; do
        (cd "$TEMP/c_files" && "$tool" "${switch}5" sample.frb "sample.$switch.nlt" >/dev/null &&
            "$tool" d5 "sample.$switch.nlt" "sample.$switch.out" >/dev/null)
    done
}

# The C++ consumer built by make and the C consumer by cc, with the flags of
# the torvik.pc that the settings lead pkg-config to and nothing else, and
# run: a C program linking the static libraries asks for --static. The
# arguments are the tree, the kind of its libraries, the settings, then,
# after --, options of pkg-config's own. Uses the caller's run_env and
# TEMP/c_files.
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
    [[ $flags == "-I$unpacked/"*" -L$unpacked/"* ]] || fail "pkg-config's flags do not lead into $unpacked"
    env "${settings[@]}" make --no-print-directory -f "$ROOT/tests/install/consumer/Makefile" -C "$consumer" \
        PKG_CONFIG="pkg-config ${options[*]}"
    "${run_env[@]}" "$consumer/consumer"
    # shellcheck disable=SC2046 # the flags are words
    cc -std=c11 -pedantic-errors -Wall -Wextra -Werror -o "$consumer/c_consumer" \
        "$ROOT/tests/install/c_consumer/main.c" \
        $(env "${settings[@]}" pkg-config "${options[@]}" --cflags --libs "${static[@]}" torvik)
    "${run_env[@]}" "$consumer/c_consumer" check "$TEMP/c_files"
}

# Both consumers by their CMake packages, from the prefix given, which must
# find the package in the folder given. Uses the caller's run_env and
# TEMP/c_files.
build_cmake_consumers() {
    local prefix=$1 package_dir=$2 consumer
    for consumer in consumer c_consumer; do
        rm -rf "$TEMP/cmake_$consumer"
        cmake -S "$ROOT/tests/install/$consumer" -B "$TEMP/cmake_$consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
        grep -qx "torvik_DIR:PATH=$package_dir" "$TEMP/cmake_$consumer/CMakeCache.txt" ||
            fail "CMake found another torvik package than $package_dir"
        cmake --build "$TEMP/cmake_$consumer" >/dev/null
    done
    "${run_env[@]}" "$TEMP/cmake_consumer/consumer"
    "${run_env[@]}" "$TEMP/cmake_c_consumer/c_consumer" check "$TEMP/c_files"
}

check_tool_zip() {
    local build=$1
    local zip top
    zip=$(package_file "$build" "torvik-${VERSION}-win64.zip")
    echo "$zip:"
    unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$TEMP/zip_files"
    cat "$TEMP/zip_files"
    top=$(top_folder "$zip" <"$TEMP/zip_files")
    [[ $top == "torvik-${VERSION}-win64" ]] || fail "the zip's folder is $top"
    {
        printf "$top/%s\n" LICENSE.txt torvik.exe
        documentation_files "$top"
    } | LC_ALL=C sort >"$TEMP/expected"
    same_list "$TEMP/expected" "$TEMP/zip_files" "the zip does not hold what it should"
    zip_modes "$zip" | check_modes "the zip" "$top/torvik.exe"
    unzip -q "$zip" -d "$TEMP/zip"
    cmp "$ROOT/LICENSE" "$TEMP/zip/$top/LICENSE.txt" || fail "LICENSE.txt is not the licence"
    check_documentation "$TEMP/zip/$top"
    round_trip wine "$TEMP/zip/$top/torvik.exe"
    local description
    description=$(sed -n 's/^ *DESCRIPTION "\(.*\)")*$/\1/p' "$ROOT/CMakeLists.txt")
    wine "$build/tests/link/check_version_resource.exe" "$TEMP/zip/$top/torvik.exe" "$VERSION" "$description" \
        "$ROOT/LICENSE" || fail "torvik.exe's version resource"
}

check_library_zip() {
    local build=$1
    local zip top unpacked
    zip=$(package_file "$build" "libtorvik-${VERSION}-win64.zip")
    echo "$zip:"
    unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$TEMP/zip_files"
    cat "$TEMP/zip_files"
    top=$(top_folder "$zip" <"$TEMP/zip_files")
    [[ $top == "libtorvik-${VERSION}-win64" ]] || fail "the zip's folder is $top"
    local dlls=(bin/torvik.dll bin/libtorvik_nolt.dll bin/libtorvik_lzss.dll)
    {
        printf '%s\n' "${dlls[@]}" lib/pkgconfig/torvik.pc lib/torvik.def share/doc/torvik/LICENSE
        documentation_files share/doc/torvik
        printf 'include/%s\n' "${HEADERS[@]}"
        printf 'lib/%s\n' "${CMAKE_FILES[@]}"
        printf 'lib/lib%s.dll.a\n' "${LIBRARIES[@]}"
    } | sed "s|^|$top/|" | LC_ALL=C sort >"$TEMP/expected"
    same_list "$TEMP/expected" "$TEMP/zip_files" "the zip does not hold what it should"
    zip_modes "$zip" | check_modes "the zip" "${dlls[@]/#/$top/}"
    unzip -q "$zip" -d "$TEMP/zip"
    unpacked=$TEMP/zip/$top
    cmp "$ROOT/LICENSE" "$unpacked/share/doc/torvik/LICENSE" || fail "the licence"
    check_documentation "$unpacked/share/doc/torvik"
    grep -qx 'prefix=${pcfiledir}/../..' "$unpacked/lib/pkgconfig/torvik.pc" ||
        fail "torvik.pc does not find the tree from its own folder"

    # torvik.dll needs no DLL beside it: the libraries' code and MinGW's
    # runtime are in it, and it loads only what every Windows has.
    local imports
    imports=$(x86_64-w64-mingw32-objdump -p "$unpacked/bin/torvik.dll" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [[ -n $imports ]] || fail "torvik.dll imports nothing: no import table read"
    imports=$(grep -Eivx 'kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-[a-z0-9-]+\.dll' <<<"$imports") &&
        fail "torvik.dll needs DLLs that Windows does not have: $imports"
    # torvik.def names the DLL and exactly the calls of torvik.h, for the
    # import library that Microsoft's linker makes of it.
    {
        printf 'LIBRARY torvik.dll\nEXPORTS\n'
        printf '    %s\n' "${C_CALLS[@]}"
    } | diff -u - "$unpacked/lib/torvik.def" >&2 || fail "torvik.def does not export the calls of torvik.h"

    # The C consumer built against the zip as a MinGW user links it: by its
    # CMake package; by pkg-config's flags, with -static, which also links
    # MinGW's runtime into the program; and by an import library that
    # MinGW's dlltool makes of torvik.def, as Microsoft's lib would. Each
    # must make the files that the build's tool makes, run from a folder
    # that holds torvik.dll beside it and nothing else.
    local consumer=$TEMP/zip_consumer alone=$TEMP/beside_torvik_dll switch program
    mkdir -p "$TEMP/c_files" "$alone"
    cp "$unpacked/bin/torvik.dll" "$alone/"
    cmake -S "$ROOT/tests/install/c_consumer" -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -Dtorvik_DIR="$unpacked/lib/cmake/torvik" >/dev/null
    cmake --build "$consumer" >/dev/null
    cp "$consumer/c_consumer.exe" "$alone/"
    local mingw_cc=(x86_64-w64-mingw32-gcc-posix -std=c11 -pedantic-errors -Wall -Wextra -Werror)
    # shellcheck disable=SC2046 # the flags are words
    "${mingw_cc[@]}" -static -o "$alone/pc_c_consumer.exe" "$ROOT/tests/install/c_consumer/main.c" \
        $(PKG_CONFIG_LIBDIR=$unpacked/lib/pkgconfig pkg-config --cflags --libs torvik)
    x86_64-w64-mingw32-dlltool --input-def "$unpacked/lib/torvik.def" --output-lib "$TEMP/torvik_from_def.lib"
    "${mingw_cc[@]}" -static -DTORVIK_DLL -I"$unpacked/include" -o "$alone/def_c_consumer.exe" \
        "$ROOT/tests/install/c_consumer/main.c" "$TEMP/torvik_from_def.lib"
    for program in "$alone"/*.exe; do
        imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
        grep -qx torvik.dll <<<"$imports" || fail "$(basename "$program") does not load torvik.dll"
        imports=$(grep -Eivx 'torvik\.dll|kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-[a-z0-9-]+\.dll' \
            <<<"$imports") && fail "$(basename "$program") needs more DLLs than torvik.dll: $imports"
    done
    # No search path leads to another DLL: only the build's tool, linked to
    # all three, is shown the zip's bin folder.
    unset WINEPATH
    local files=$TEMP/c_files
    (cd "$files" && wine "$alone/c_consumer.exe" write .) || fail "c_consumer.exe did not write its sample"
    for switch in c e f; do
        (cd "$files" && WINEPATH="Z:$unpacked/bin" wine "$build/torvik.exe" -q "${switch}5" sample.frb "sample.$switch.nlt" &&
            WINEPATH="Z:$unpacked/bin" wine "$build/torvik.exe" -q d5 "sample.$switch.nlt" "sample.$switch.out") ||
            fail "the build's torvik.exe on the zip's DLLs, switch $switch"
    done
    for program in "$alone"/*.exe; do
        echo "$(basename "$program"), with torvik.dll alone beside it:"
        (cd "$files" && wine "$program" check .) || fail "$(basename "$program") on the zip's torvik.dll"
    done
}

# A zip's listing (unzip -Z) as check_modes reads it: the mode and the path
# of each entry, skipping the lines before and after them.
zip_modes() {
    unzip -Z "$1" | awk '$1 ~ /^[-dl][-r][-w]/ && NF >= 9 { print $1, $9 }'
}

case ${1-} in
deb) [[ $# -eq 2 ]] || fail "usage: $0 deb BUILD_DIR"
    check_deb "$2" ;;
tarball) [[ $# -eq 2 ]] || fail "usage: $0 tarball BUILD_DIR"
    check_tarball "$2" ;;
zip) [[ $# -eq 3 && ($2 == tool || $2 == library) ]] || fail "usage: $0 zip tool|library BUILD_DIR"
    if [[ $2 == tool ]]; then check_tool_zip "$3"; else check_library_zip "$3"; fi ;;
*) fail "usage: $0 deb BUILD_DIR | tarball BUILD_DIR | zip tool|library BUILD_DIR" ;;
esac
echo "check_packages: $1: the packages hold what they should"
