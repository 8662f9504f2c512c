#!/usr/bin/env bash
# The Debian package, end to end: builds it (scripts/package), checks its
# files and metadata, installs it with dpkg and asks apt whether anything is
# missing, starts the installed program from its desktop entry on a fresh
# home folder under Xvfb, reads the Dashboard's live data through the
# accessibility bus, quits through the menu, finds the service that the
# program started gone, and removes the package again, also when a step fails.
# Needs root (or sudo without a password) and port 8787 free.
set -euo pipefail
cd "$(dirname "$0")/../.."

# A desktop session of its own: a display, and a session bus that carries
# the accessibility bus the window is read through. The display never resets
# (-noreset): a reset when its first client leaves refuses connections for a
# moment, and the program starting in that moment cannot open the display.
if [[ -z "${PW_PACKAGE_CHECK_SESSION:-}" ]]; then
  export PW_PACKAGE_CHECK_SESSION=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" dbus-run-session -- "$0" "$@"
fi

say() { echo "package check: $*"; }
fail() {
  echo "package check: FAILED: $*" >&2
  exit 1
}
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo -n)
python=/usr/bin/python3
read_window() { "$python" tests/package/read_window.py "$@"; }
port_answers() { (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; }
# Gone, or a zombie that only waits to be reaped.
process_gone() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [[ -z "$state" || "$state" == Z ]]
}
# For a failure's message: whether the display still takes connections.
display_state() {
  if xdpyinfo >/dev/null 2>&1; then echo "display $DISPLAY answers"; else echo "display $DISPLAY does not answer"; fi
}
# Polls a command every 0.1 s for at most $1 seconds.
within() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

if dpkg-query -W -f='${Status}' parcelwise 2>/dev/null | grep -q "installed"; then
  fail "a parcelwise package is installed here; this check installs and removes its own, so remove that first (dpkg -r parcelwise)"
fi
port_answers && fail "port 8787 is in use (is ./run open?): the installed program would use that service instead of starting its own"

scratch=$(mktemp -d)
installed=""
shell_pid=""
service_pid=""
seed_pid=""
cleanup() {
  local status=$?
  for pid in $shell_pid $service_pid $seed_pid; do
    if ! process_gone "$pid"; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
  if [[ -n "$installed" ]]; then
    "${sudo_cmd[@]}" dpkg --purge parcelwise >/dev/null || echo "package check: could not remove the package: dpkg --purge parcelwise" >&2
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# --- the package file ---------------------------------------------------------
# The version everything in the package is to carry: the project's.
version=$(sed -n 's/^project(parcelwise VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || fail "CMakeLists.txt's project() names no version"
started=$SECONDS
package=$(scripts/package | tail -n 1)
say "built $package in $((SECONDS - started)) s"
[[ $(basename "$package") == "parcelwise_${version}_$(dpkg --print-architecture).deb" ]] || fail "unexpected file name $package"
[[ $(dpkg-deb -f "$package" Package) == parcelwise && $(dpkg-deb -f "$package" Version) == "$version" ]] ||
  fail "unexpected package name or version"

contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for path in ./usr/bin/parcelwise ./usr/bin/parcelwise-service \
  ./usr/share/applications/com.brackwater.pwise.desktop \
  ./usr/share/metainfo/com.brackwater.pwise.metainfo.xml \
  ./usr/share/icons/hicolor/{32x32,128x128,256x256}/apps/com.brackwater.pwise.png; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
# Nothing from the build or test trees.
if grep -E '\.(a|h|cpp)$|tests?/|/dist/' <<<"$contents"; then fail "the package holds build files"; fi

# Dependencies come from the programs' libraries (dpkg-shlibdeps).
depends=$(dpkg-deb -f "$package" Depends)
depended_on=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libglib2.0-0 libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0 libbrotli1; do
  grep -qxF "$library" <<<"$depended_on" || fail "Depends lacks $library: $depends"
done
if grep -q -- "-dev" <<<"$depends"; then fail "Depends names a development package: $depends"; fi

dpkg-deb -x "$package" "$scratch/unpacked"
metainfo="$scratch/unpacked/usr/share/metainfo/com.brackwater.pwise.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo")"
# The validation passes a release without a version, so it is looked for.
grep -qF "<release version=\"$version\" " "$metainfo" || fail "the metainfo names no release $version: $(grep '<release' "$metainfo")"
desktop-file-validate "$scratch/unpacked/usr/share/applications/com.brackwater.pwise.desktop" ||
  fail "desktop-file-validate found faults"
for size in 32 128 256; do
  file "$scratch/unpacked/usr/share/icons/hicolor/${size}x${size}/apps/com.brackwater.pwise.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon has another size"
done

# --- installed ---------------------------------------------------------------
installed=yes
"${sudo_cmd[@]}" dpkg -i "$package" >/dev/null || fail "dpkg -i failed"
[[ $(dpkg-query -W -f='${Status}' parcelwise) == "install ok installed" ]] || fail "the package is not fully installed"
apt-get check -qq || fail "apt-get check finds broken dependencies"
plan=$(apt-get -s -f install 2>&1)
grep -q "0 upgraded, 0 newly installed, 0 to remove" <<<"$plan" || fail "apt would change something to satisfy the package: $plan"

[[ $(command -v parcelwise) == /usr/bin/parcelwise ]] || fail "parcelwise on PATH is $(command -v parcelwise)"
[[ $(parcelwise --version) == "parcelwise $version" ]] || fail "parcelwise --version: $(parcelwise --version)"
[[ $(parcelwise-service --version) == "parcelwise-service $version" ]] || fail "parcelwise-service --version: $(parcelwise-service --version)"
parcelwise --help | grep -q "^usage: parcelwise" || fail "parcelwise --help"
parcelwise-service --help | grep -q "^usage: parcelwise-service" || fail "parcelwise-service --help"
status=0
parcelwise --no-such-option 2>/dev/null || status=$?
((status == 2)) || fail "an unknown option ended with status $status, not 2"

# A seller's store in a fresh home folder, with one listing of this run.
export HOME="$scratch/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME PARCELWISE_DEMO_DATA
title="Package check $$ $RANDOM"
parcelwise-service --port 0 >"$scratch/seed.out" 2>&1 &
seed_pid=$!
within 10 grep -q "^listening on " "$scratch/seed.out" || fail "the installed service did not start: $(cat "$scratch/seed.out")"
seed_origin=$(sed -n 's/^listening on //p' "$scratch/seed.out")
curl -fsS -o /dev/null -X POST -H "Content-Type: application/json" "$seed_origin/api/listings" \
  -d "{\"title\":\"$title\",\"pwid\":\"PWIDPKG$$\",\"marketplace\":\"EBAY\",\"condition\":\"GOOD\",\"price\":249}" ||
  fail "could not add a listing"
kill -TERM "$seed_pid"
wait "$seed_pid" || true
[[ -f "$HOME/.local/share/parcelwise/listings.db" ]] || fail "the service keeps no store in the user's data folder"

# Started as the desktop menu starts it: the entry's command, found on PATH.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/com.brackwater.pwise.desktop)
[[ "$exec_line" == parcelwise ]] || fail "unexpected Exec line: $exec_line"
started=$SECONDS
G_MESSAGES_DEBUG=parcelwise "$exec_line" >"$scratch/shell.out" 2>&1 &
shell_pid=$!
read_window wait "Dashboard" "Total Listings" "$title" --timeout 60 >"$scratch/window.txt" ||
  fail "the Dashboard did not show the store's listing: $(cat "$scratch/window.txt") $(cat "$scratch/shell.out") ($(display_state))"
say "Dashboard with live data after $((SECONDS - started)) s"
if grep -q "showing sample data" "$scratch/window.txt"; then fail "the Dashboard shows sample data"; fi
[[ $(read_window value "Total Listings") == 1 ]] || fail "Total Listings is $(read_window value "Total Listings"), not 1"

service_pid=$(sed -n 's/.*Started \/usr\/bin\/parcelwise-service (pid \([0-9]*\)).*/\1/p' "$scratch/shell.out")
[[ -n "$service_pid" ]] || fail "the program did not start the installed service: $(cat "$scratch/shell.out")"
[[ $(ps -o ppid= -p "$service_pid" | tr -d ' ') == "$shell_pid" ]] || fail "the service is not the program's child"
listings=$(curl -fsS http://127.0.0.1:8787/api/listings)
[[ $(grep -o '"title"' <<<"$listings" | wc -l) == 1 ]] || fail "the store holds more than its one listing (demo data?): $listings"

read_window quit || fail "could not choose Quit"
within 15 process_gone "$shell_pid" || fail "the program did not end after Quit"
wait "$shell_pid" || fail "the program ended with status $?: $(cat "$scratch/shell.out")"
within 15 process_gone "$service_pid" || fail "the service the program started is still running"
port_answers && fail "port 8787 still answers after the program ended"
say "quit; the service it started is gone"

"${sudo_cmd[@]}" dpkg --purge parcelwise >/dev/null || fail "dpkg --purge failed"
installed=""
[[ ! -e /usr/bin/parcelwise && ! -e /usr/bin/parcelwise-service ]] || fail "files are left after removal"
say "installed, ran and removed $(basename "$package")"
