#!/bin/sh
# Pelmar installed as a user gets it.
#
#   install_test.sh tree BUILD_DIR
#     `cmake --install` with a prefix and DESTDIR puts every file in its place, and nothing else.
#   install_test.sh package BUILD_DIR [PACKAGE.deb]
#     The Debian package (built here from BUILD_DIR with CPack, or the one given) unpacked into
#     a fresh root: its files, dependencies, desktop entry, manual pages and lintian's verdict,
#     then the installed program started once under Xvfb, as a user who cannot write its
#     directory, on the installed simulator. Skipped (exit 77) without dpkg-deb.
#   install_test.sh metainfo SOURCE_DIR
#     The AppStream metainfo as a build with a web address writes it: valid, with the README's
#     pictures as its screenshots.
#
# Every wait is bounded; whatever the test starts, it ends.
set -eu

mode=${1:?usage: install_test.sh tree|package BUILD_DIR [PACKAGE.deb]}
build=$(cd "${2:?usage: install_test.sh tree|package BUILD_DIR [PACKAGE.deb]}" && pwd)
package=${3:-}

title="Pelmar version 0.8 by Marlowin"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
die() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "install_test: $*"; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-install.XXXXXX")
pids=""
cleanup() {
    for pid in $pids; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait "$pid" 2>/dev/null || true
    done
    chmod -R u+w "$tmp" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 tenths of a second for the command $2... to succeed.
wait_for() {
    tries=$1
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

# True while process $1 runs and has not become a zombie.
alive() {
    [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# The files below $1, one relative path a line, sorted.
files_below() {
    (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# Fails unless the tree $1 holds exactly the files listed on standard input.
expect_files() {
    LC_ALL=C sort >"$tmp/expected"
    files_below "$1" >"$tmp/found"
    if ! cmp -s "$tmp/expected" "$tmp/found"; then
        fail "the installed files differ from the expected ones (- expected, + found):"
        diff -u "$tmp/expected" "$tmp/found" | tail -n +3 >&2 || true
    fi
}

# The icon theme's pictures have the sizes their folders promise.
expect_icons() {
    share=$1
    for size in 32 48 64 128; do
        file -b "$share/icons/hicolor/${size}x$size/apps/pelmar.png" \
            | grep -q "^PNG image data, $size x $size," \
            || fail "icon ${size}x$size: $(file -b "$share/icons/hicolor/${size}x$size/apps/pelmar.png")"
    done
    grep -q '<svg ' "$share/icons/hicolor/scalable/apps/pelmar.svg" || fail "the scalable icon is no SVG"
}

common_files() {
    cat <<EOF
$1/bin/pelmar
$1/bin/pelmar-sim
$1/share/applications/pelmar.desktop
$1/share/doc/pelmar/README.md
$1/share/doc/pelmar/doc/contextmenu.png
$1/share/doc/pelmar/doc/pelmar-dark.png
$1/share/doc/pelmar/doc/pelmar.png
$1/share/doc/pelmar/doc/settings.png
$1/share/doc/pelmar/examples/79-pelmar-modemmanager.rules
$1/share/icons/hicolor/128x128/apps/pelmar.png
$1/share/icons/hicolor/32x32/apps/pelmar.png
$1/share/icons/hicolor/48x48/apps/pelmar.png
$1/share/icons/hicolor/64x64/apps/pelmar.png
$1/share/icons/hicolor/scalable/apps/pelmar.svg
$1/share/metainfo/org.example.pelmar.metainfo.xml
EOF
}

# appstreamcli's verdict on the metainfo $1: no finding at all outside the pedantic ones.
validate_metainfo() {
    command -v appstreamcli >/dev/null || { fail "appstreamcli is missing (scripts/setup.sh installs appstream)"; return; }
    out=$(appstreamcli validate --no-net --strict "$1" 2>&1) || fail "appstreamcli validate: $out"
}

# The one-line element <$2> of the metainfo $1, each occurrence on a line of its own.
xml_values() {
    sed -n "s|^ *<$2\( [^>]*\)\{0,1\}>\(.*\)</$2>\$|\2|p" "$1"
}

# The value of the desktop entry's key $2 in file $1; lists one item a line.
desktop_value() {
    sed -n "s/^$2=//p" "$1" | tr ';' '\n' | sed '/^$/d'
}

# The metainfo below share dir $1 is valid and says what the desktop entry it launches says;
# its binaries are installed in $2.
expect_metainfo() {
    metainfo="$1/metainfo/org.example.pelmar.metainfo.xml"
    validate_metainfo "$metainfo"
    [ "$(xml_values "$metainfo" id)" = org.example.pelmar ] || fail "metainfo id: $(xml_values "$metainfo" id)"
    launchable=$(xml_values "$metainfo" launchable)
    desktop="$1/applications/$launchable"
    [ -f "$desktop" ] || { fail "the metainfo launches $launchable, which is not installed"; return; }
    for pair in name:Name summary:Comment icon:Icon category:Categories keyword:Keywords; do
        element=${pair%%:*}
        key=${pair#*:}
        [ "$(xml_values "$metainfo" "$element" | LC_ALL=C sort)" = "$(desktop_value "$desktop" "$key" | LC_ALL=C sort)" ] \
            || fail "metainfo <$element> and desktop entry $key differ: $(xml_values "$metainfo" "$element" | tr '\n' '|') / $(desktop_value "$desktop" "$key" | tr '\n' '|')"
    done
    [ "$(desktop_value "$desktop" Exec | cut -d' ' -f1)" = pelmar ] || fail "the desktop entry starts no pelmar"
    for binary in $(xml_values "$metainfo" binary); do
        [ -x "$2/$binary" ] || fail "the metainfo provides $binary, which is not installed"
    done
    release=$(sed -n 's|^ *<release version="\([^"]*\)" date="\([^"]*\)"/>$|\1 \2|p' "$metainfo")
    [ -n "$release" ] || fail "the metainfo lists no release"
}

test_tree() {
    DESTDIR="$tmp/dest" cmake --install "$build" --prefix /opt/pelmar >"$tmp/install.log" 2>&1 \
        || { cat "$tmp/install.log" >&2; die "cmake --install failed"; }
    {
        common_files opt/pelmar
        echo opt/pelmar/share/man/man1/pelmar.1
        echo opt/pelmar/share/man/man1/pelmar-sim.1
    } | expect_files "$tmp/dest"
    expect_icons "$tmp/dest/opt/pelmar/share"
    expect_metainfo "$tmp/dest/opt/pelmar/share" "$tmp/dest/opt/pelmar/bin"
    for program in pelmar pelmar-sim; do
        [ -x "$tmp/dest/opt/pelmar/bin/$program" ] || fail "$program is not executable"
    done
}

# The package's files, its fields and what the checkers say of it. Sets $root.
check_package() {
    root="$tmp/root"
    dpkg-deb -x "$package" "$root" || die "dpkg-deb -x $package failed"
    {
        common_files usr
        echo usr/share/doc/pelmar/changelog.Debian.gz
        echo usr/share/doc/pelmar/copyright
        echo usr/share/man/man1/pelmar.1.gz
        echo usr/share/man/man1/pelmar-sim.1.gz
    } | expect_files "$root"
    expect_icons "$root/usr/share"
    expect_metainfo "$root/usr/share" "$root/usr/bin"
    # Its release is the changelog's newest entry: the package's version, on the same day.
    entry=$(gzip -dc "$root/usr/share/doc/pelmar/changelog.Debian.gz")
    version=$(echo "$entry" | sed -n '1s/^pelmar (\([^-)]*\).*/\1/p')
    day=$(date -u -d "$(echo "$entry" | sed -n 's/^ -- .*>  //p' | head -1)" +%Y-%m-%d)
    [ "$release" = "$version $day" ] || fail "metainfo release \"$release\", changelog \"$version $day\""
    [ "$version-1" = "$(dpkg-deb -f "$package" Version)" ] || fail "changelog $version, package $(dpkg-deb -f "$package" Version)"

    [ "$(dpkg-deb -f "$package" Package)" = pelmar ] || fail "the package is not named pelmar"
    depends=$(dpkg-deb -f "$package" Depends)
    for needed in fonts-dejavu-core libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
        echo "$depends" | grep -Eq "(^|, )$needed( |,|$)" || fail "Depends lacks $needed: $depends"
    done
    recommends=$(dpkg-deb -f "$package" Recommends)
    echo "$recommends" | grep -Eq "(^|, )qt6-wayland( |,|$)" || fail "Recommends lacks qt6-wayland: $recommends"
    description=$(dpkg-deb -f "$package" Description)
    [ "$(echo "$description" | wc -l)" -ge 3 ] || fail "no long description: $description"

    if command -v desktop-file-validate >/dev/null; then
        if ! out=$(desktop-file-validate "$root/usr/share/applications/pelmar.desktop" 2>&1) \
            || [ -n "$out" ]; then
            fail "desktop-file-validate: $out"
        fi
    else
        fail "desktop-file-validate is missing (scripts/setup.sh installs desktop-file-utils)"
    fi

    if command -v man >/dev/null; then
        for page in pelmar pelmar-sim; do
            page_file="$root/usr/share/man/man1/$page.1.gz"
            if ! out=$(MANWIDTH=80 man -l --warnings "$page_file" 2>&1 >"$tmp/$page.txt") \
                || [ -n "$out" ]; then
                fail "man $page: $out"
            fi
            grep -q '^SYNOPSIS' "$tmp/$page.txt" || fail "man $page shows no SYNOPSIS"
        done
    else
        fail "man is missing (scripts/setup.sh installs man-db)"
    fi

    if command -v lintian >/dev/null; then
        # lintian refuses nothing as root, but says so.
        lintian --fail-on error "$package" >"$tmp/lintian.log" 2>&1 \
            || { grep -v 'root privileges' "$tmp/lintian.log" >&2; fail "lintian reports errors"; }
        grep -v 'root privileges' "$tmp/lintian.log" || true
    else
        note "lintian is not installed; its checks are left out"
    fi
}

# The user who tries the installed program: nobody when the test runs as root (root could
# write anywhere), else the test's own user, whose unpacked package loses its write bits.
if [ "$(id -u)" = 0 ]; then
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
else
    as_user=""
fi

# The installed program, started as a user who cannot write /usr/bin, keeps its settings under
# ~/.config/pelmar/ and talks to the installed simulator.
run_installed() {
    for tool in Xvfb xdotool; do
        command -v $tool >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
    done
    chmod 755 "$tmp"
    cd "$tmp"
    # A ThreadSanitizer build reads its suppressions as the user it runs as, who may not reach
    # the source tree.
    case ${TSAN_OPTIONS:-} in
    *suppressions=*)
        suppressions=$(printf '%s' "$TSAN_OPTIONS" | sed 's/.*suppressions=\([^:]*\).*/\1/')
        cp "$suppressions" "$tmp/tsan.supp" && chmod 644 "$tmp/tsan.supp"
        TSAN_OPTIONS=$(printf '%s' "$TSAN_OPTIONS" | sed "s|suppressions=[^:]*|suppressions=$tmp/tsan.supp|")
        export TSAN_OPTIONS
        ;;
    esac
    home="$tmp/home"
    config="$home/.config/pelmar"
    mkdir -p "$config" "$home/runtime"
    chmod 700 "$home/runtime"
    if [ -n "$as_user" ]; then
        chown -R nobody:nogroup "$home"
    else
        chmod -R a-w "$root/usr"
    fi

    # The simulator runs as the same user, who could not open a root-owned pty otherwise.
    $as_user "$root/usr/bin/pelmar-sim" --link "$home/ttySIM" --log "$home/sim.log" \
        >"$tmp/sim.out" 2>"$tmp/sim.err" &
    pids="$pids $!"
    wait_for 100 test -s "$tmp/sim.out" || die "the installed pelmar-sim did not start: $(cat "$tmp/sim.err")"

    rm -f "$tmp/xvfb.display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/xvfb.display" 2>"$tmp/xvfb.log" &
    pids="$pids $!"
    wait_for 100 test -s "$tmp/xvfb.display" || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    display=":$(cat "$tmp/xvfb.display")"

    # What the user would set in the settings dialog: the simulator's device, and no extended
    # hardware buffering, which a pseudo-terminal cannot do. The log's height comes from the
    # command line, which the program saves at once.
    profile="$config/Pelmar.ini"
    printf '[Pelmar]\nDevice = "%s"\n%s\n' "$home/ttySIM" \
        'DcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00' \
        | $as_user tee "$profile" >/dev/null

    $as_user env -u XDG_CONFIG_HOME -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
        DISPLAY="$display" QT_QPA_PLATFORM=xcb "$root/usr/bin/pelmar" 200 >"$tmp/pelmar.log" 2>&1 &
    pelmar=$!
    pids="$pelmar $pids"

    saved() { grep -q '^PresentationParameters = hex 01 00 00 00 00 00 00 00 C8 00 00 00 64 00 00 00$' "$profile"; }
    linked() { grep -Eq '\[break\]|ZzA1' "$home/sim.log"; }
    shown() { DISPLAY="$display" xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
    wait_for 300 saved || fail "the profile under ~/.config/pelmar/ was not written with 200 lines: $(cat "$profile")"
    wait_for 300 shown || fail "no window titled \"$title\" appeared"
    wait_for 300 linked || fail "the link start did not reach the simulator: $(cat "$home/sim.log")"
    alive "$pelmar" || fail "the installed program ended early"
    windows=$(DISPLAY="$display" xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l)
    [ "$windows" -eq 1 ] || fail "$windows windows titled \"$title\": a message box came up"
    [ ! -e "$root/usr/bin/Pelmar.ini" ] || fail "a profile appeared beside the installed program"
    if [ $failed != 0 ]; then
        echo "== pelmar's output:" >&2
        cat "$tmp/pelmar.log" >&2
        echo "== pelmar-sim's notes:" >&2
        cat "$tmp/sim.err" >&2
    fi
}

# A build given a web address lists the README's pictures there as its screenshots.
test_metainfo() {
    source=$build
    web=https://pelmar.example.net/pages
    cmake -DOUT="$tmp/m.xml" -DWEB="$web/" -DID=org.example.pelmar -DVERSION=0.8 \
        -DDATE=2026-12-24 -P "$source/packaging/metainfo.cmake" || die "metainfo.cmake failed"
    validate_metainfo "$tmp/m.xml"
    [ "$(xml_values "$tmp/m.xml" url)" = "$web" ] || fail "home page: $(xml_values "$tmp/m.xml" url)"
    images=$(xml_values "$tmp/m.xml" image)
    [ "$(echo "$images" | wc -l)" = 3 ] || fail "screenshots: $images"
    for image in $images; do
        [ -f "$source/${image#"$web/"}" ] || fail "screenshot $image is no picture in the source tree"
    done
}

case $mode in
metainfo)
    test_metainfo
    ;;
tree)
    test_tree
    ;;
package)
    command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb is missing"; exit 77; }
    if [ -z "$package" ]; then
        cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 \
            || { cat "$tmp/cpack.log" >&2; die "cpack failed"; }
        package=$(ls "$tmp"/package/pelmar_*.deb)
    fi
    note "checking $(basename "$package")"
    check_package
    run_installed
    ;;
*)
    die "unknown mode $mode"
    ;;
esac
[ $failed = 0 ] || exit 1
echo "install_test $mode: passed"
