# Sourced by scripts/run, scripts/test and scripts/fuzz (with $top the checkout): the build
# folder's own checkout, and the build's progress while its output goes to a log.
usage="usage: . scripts/build-folder.sh
  sourced by scripts/run, scripts/test and scripts/fuzz (with \$top the checkout): defines
  claim_build_folder BUILD NAME and build_with_progress LOG NAME COMMAND...; run by itself it only
  tells this"
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case ${1:-} in
    --help | -h) printf '%s\n' "$usage"; exit 0 ;;
    *) printf 'build-folder.sh: it is sourced by the other scripts, not run\n%s\n' "$usage" >&2; exit 2 ;;
  esac
fi

# The folder's path with symbolic links resolved; the path as given when it does not exist.
physical_path() {
  if [ -n "$1" ] && [ -d "$1" ]; then (cd "$1" && pwd -P); else printf '%s\n' "$1"; fi
}

# A build folder copied or moved with its checkout still builds the sources it was set up for
# (CMake keeps absolute paths), or fails on CMake's "different directory": such a folder is
# emptied here, so that it is set up anew for this checkout.
#   claim_build_folder BUILD NAME     (NAME begins the messages)
claim_build_folder() {
  local build=$1 name=$2 cache="$1/CMakeCache.txt" source made_in
  [ -f "$cache" ] || [ -f "$build/build.ninja" ] || return 0
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache" 2>/dev/null || true)
  made_in=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache" 2>/dev/null || true)
  if [ -n "$source" ] && [ -n "$made_in" ] && [ "$(physical_path "$source")" = "$(physical_path "$top")" ] &&
     [ "$(physical_path "$made_in")" = "$(physical_path "$build")" ]; then
    return 0
  fi
  echo "$name: $build was set up in ${made_in:-another folder} for the sources in ${source:-another checkout};" \
       "it is set up anew for $top"
  rm -rf "$build"
  mkdir -p "$build"
}

# Runs the command with all its output in the log and shows the build's progress, ninja's
# "[done/total]", in a line every $SONBRIX_PROGRESS_SECONDS (default 20) seconds. The steps
# by which ninja first checks whether CMake must configure again count two and are not the
# build's: they are not shown. Fails when the command fails or CMake reported an error on
# the way. Call it as a condition (if).
#   build_with_progress LOG NAME COMMAND...
build_with_progress() {
  local log=$1 name=$2 line last=$SECONDS every=${SONBRIX_PROGRESS_SECONDS:-20} status
  shift 2
  : >"$log"
  "$@" 2>&1 | while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ $line =~ ^\[[0-9]+/[0-9]+\]\ Re-(running\ CMake|checking\ globbed) ]] && continue
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] && (( SECONDS - last >= every )); then
      echo "$name: built ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps"
      last=$SECONDS
    fi
  done
  status=${PIPESTATUS[0]}
  [ "$status" = 0 ] && ! grep -q '^CMake Error' "$log"
}
