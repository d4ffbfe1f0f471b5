# Shared by run.sh and test.sh (sourced, not executed): the Debian packages this project needs,
# their installation, the CMake builds and the wine environment of the Windows tests.
# Every function returns non-zero on failure instead of exiting, so the caller decides.

ZEPHYL_ROOT="${ZEPHYL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
ZEPHYL_JOBS="${ZEPHYL_JOBS:-$(nproc 2>/dev/null || echo 4)}"

# Debian 12 packages: native build and tests, the mingw-w64 cross compiler, wine with the fonts
# and TLS library the plug-in's GDI+ and WinHTTP use, a virtual X server for editor tests, and the
# certificate and Authenticode signing tools that make the update tests' signed updaters; Cairo
# with the DejaVu fonts for the Linux drawing target; Xlib for the Linux editor window, XTest and
# X-Resource for its tests; the format declarations (dpf-source's CLAP and VST3 headers, lv2-dev)
# and the real hosts the format tests run: LV2's tools and jalv (with a JACK server), Ardour's
# scanners and qtractor's; NSIS for the Windows installer.
ZEPHYL_PACKAGES=(
    cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
    g++-mingw-w64-x86-64 mingw-w64-tools wine64 wine fonts-liberation libgnutls30 xvfb xauth
    clang libclang-rt-14-dev locales pkg-config nlohmann-json3-dev openssl osslsigncode
    libcairo2-dev fonts-dejavu-core lv2-dev sordi lilv-utils lv2file jalv jackd2 dpf-source ardour qtractor libx11-dev libxtst-dev libxres-dev nsis
)

zephyl_log() { printf '\n==> %s\n' "$*"; }

zephyl_package_installed() {
    [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

# Installs the packages that are missing (as root, with apt-get); a warm machine skips apt
# entirely. Not root: names the missing packages and returns 2.
zephyl_install_packages() {
    local missing=() p
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "dpkg-query not found: this script expects Debian 12; install these yourself: ${ZEPHYL_PACKAGES[*]}" >&2
        return 2
    fi
    for p in "${ZEPHYL_PACKAGES[@]}"; do
        zephyl_package_installed "$p" || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ "$(id -u)" != 0 ]]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
        return 2
    fi
    zephyl_log "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update || return 1
    apt-get install -y --no-install-recommends "${missing[@]}" || return 1
}

# zephyl_build <preset>: configure and build build/<preset>.
zephyl_build() {
    local preset="$1"
    zephyl_log "Configuring and building ($preset)"
    (cd "$ZEPHYL_ROOT" && cmake --preset "$preset" && cmake --build "build/$preset" -j"$ZEPHYL_JOBS")
}

# The wine prefix of the Windows tests lives in the build tree, never in the user's home.
zephyl_wine_env() {
    export WINEPREFIX="$ZEPHYL_ROOT/build/windows/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEARCH=win64
}

zephyl_wineserver() {
    if command -v wineserver >/dev/null 2>&1; then
        wineserver "$@"
    elif [[ -x /usr/lib/wine/wineserver64 ]]; then
        /usr/lib/wine/wineserver64 "$@"
    else
        echo "wineserver not found" >&2
        return 127
    fi
}

# Starts one persistent wineserver for the prefix and brings the prefix up to date, so each test
# program starts in well under a second instead of booting wine. Two settings for a virtual
# display: crash dialogs are off (a test that crashes must end, not wait for a click), and
# top-level windows are not handed to a window manager (there is none under xvfb, and wine
# waits two seconds for one on every DestroyWindow of a shown frame).
zephyl_wine_start() {
    zephyl_wine_env
    mkdir -p "$WINEPREFIX"
    zephyl_wineserver -p || return 1
    local run="$ZEPHYL_ROOT/tests/win/wine_run.sh"
    "$run" wineboot -i >/dev/null 2>&1 || return 1
    "$run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    "$run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
    # Drive D: is an empty folder of the build tree, so tests can put a folder on a second drive
    # and show what the plug-in makes of it.
    mkdir -p "$ZEPHYL_ROOT/build/windows/wine_drive_d"
    ln -sfn ../../wine_drive_d "$WINEPREFIX/dosdevices/d:"
}

zephyl_wine_stop() {
    zephyl_wine_env
    [[ -d "$WINEPREFIX" ]] || return 0
    zephyl_wineserver -k >/dev/null 2>&1 || true
    zephyl_wineserver -w >/dev/null 2>&1 || true
}
