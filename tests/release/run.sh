#!/usr/bin/env bash
# The checks of the release build, the program as it ships (no WebDriver):
#   tests/release/run.sh smoke     it starts, shows the page, its menu bar and
#                                  accelerators, downloads, a second launch,
#                                  links handed to the system browser
#   tests/release/run.sh dialogs   the native confirm and prompt dialogs,
#                                  answered with the keyboard
# Builds build-release-check as scripts/setup builds a release (incrementally),
# then runs the check on a display, session bus and window manager of its
# own. Needs port 8787 free, as the package check does.
set -euo pipefail
cd "$(dirname "$0")/../.."
check=${1:?usage: tests/release/run.sh smoke|dialogs}
[[ -f "tests/release/$check.test.py" ]] || { echo "release check: no check named $check" >&2; exit 2; }

if [[ -z "${PW_RELEASE_CHECK_SESSION:-}" ]]; then
  build_dir=build-release-check
  # The options of scripts/setup's release build; the front end goes into
  # the tree's own folder so that this tree and build/ never write one dist/.
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPW_BUILD_TESTS=OFF \
    "-DPW_DIST_DIR=$PWD/$build_dir/dist" >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)" --target parcelwise parcelwise-service -- --no-print-directory |
    sed -E '/^\[ *[0-9]+%\]|^(Consolidate compiler|Built target|Scanning dependencies|-- )/d'
  export PW_RELEASE_CHECK_SESSION=1
  # Always a display of its own: the check starts a window manager on it.
  # -noreset: a display that resets when a client leaves refuses the next
  # one's connection for a moment.
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" dbus-run-session -- "$0" "$@"
fi
# The system's Python, which carries the accessibility bindings.
exec /usr/bin/python3 "tests/release/$check.test.py"
