#!/usr/bin/env bash
# Set-up entry point on a fresh Debian 12 machine (as root, or with sudo):
#   ./velm.sh run    installs the packages, builds the program folder and starts VELM
#   ./velm.sh test   installs the packages, builds everything and runs the whole test suite
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

# Every Debian package the build, the tests and the program need: the one place to extend.
PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git
    qt6-base-dev qt6-svg-dev papirus-icon-theme libsqlite3-dev unixodbc unixodbc-dev odbcinst libsqliteodbc tdsodbc
    libjpeg62-turbo-dev libpng-dev libtiff-dev zlib1g-dev libgsf-1-dev libglib2.0-dev libssl-dev qt6-image-formats-plugins
    shared-mime-info desktop-file-utils systemd
    libxlsxwriter-dev libzip-dev libpugixml-dev libexpat1-dev
    fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-ukai
    googletest libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev python3-pyftpdlib python3 locales libpoppler-qt6-dev
    poppler-data libsane-dev sane-utils libjpeg-turbo-progs qt6-translations-l10n
)
# The office program that shows and converts Word and Excel files; its headless packages only where no
# LibreOffice Writer or Calc is installed, since they would replace a full one.
OFFICE_PACKAGES=(libreoffice-writer-nogui libreoffice-calc-nogui)

BUILD_DIR=${VELM_BUILD_DIR:-build}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${PACKAGES[@]}"
    fi
    local office=() p
    for p in "${OFFICE_PACKAGES[@]}"; do
        installed "${p%-nogui}" || installed "$p" || office+=("$p")
    done
    if [ ${#office[@]} -gt 0 ]; then
        echo "Installing: ${office[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${office[@]}"
    fi
}

# The database layer reaches SQL Server through the ODBC driver named "FreeTDS" and its tests reach SQLite
# through "SQLite3"; the packages register both names, but a set-up that skipped it (a declined
# question, a driver manager installed later) would leave them out, so register what is missing.
register_odbc_drivers() {
    local name lib template
    for name in SQLite3 FreeTDS; do
        if ! odbcinst -q -d -n "$name" >/dev/null 2>&1; then
            case "$name" in
            SQLite3) lib=libsqlite3odbc.so ;;
            FreeTDS) lib=libtdsodbc.so ;;
            esac
            template=$(mktemp)
            printf '[%s]\nDescription=%s ODBC driver\nDriver=%s\n' "$name" "$name" "$lib" >"$template"
            as_root odbcinst -i -d -f "$template"
            rm -f "$template"
        fi
    done
}

# Configures the build and builds the targets given (everything when none is given).
build() {
    local jobs targets=()
    jobs=$(nproc)
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    if [ $# -gt 0 ]; then
        targets=(--target "$@")
    fi
    cmake --build "$BUILD_DIR" --parallel "$jobs" "${targets[@]}"
}

start_program() {
    local exe="$BUILD_DIR/program/VELM"
    if [ -x "$exe" ]; then
        echo "Starting $exe"
        exec "$exe"
    fi
    echo "Built. The program folder is staged at $BUILD_DIR/program; VELM will be started from there" \
         "on the embedded database data/TORVANData.db once the main program is part of the build."
}

case "${1:-}" in
run)
    install_packages
    register_odbc_drivers
    # Only what the program folder holds; the tests, benchmarks and the installer come with "test".
    build velm_program
    start_program
    ;;
test)
    install_packages
    register_odbc_drivers
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
