# Shared by the scripts: configure a build folder once, reuse the compiler cache
# from any clone of the project.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Tests include a precompiled header; the cache serves them only when told that its
# macros and time stamps do not change what they compile to.
export CCACHE_SLOPPINESS=pch_defines,time_macros

ypk_jobs() {
  nproc
}

# ypk_configure <folder> <cmake arguments...>
ypk_configure() {
  local dir="$1"
  shift
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  else
    cmake -S "$root" -B "$dir" "$@" >/dev/null
  fi
}
