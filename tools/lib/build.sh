# Configures and builds the project into a build folder. Source it; call
# build_project DIR TARGET [cmake args], TARGET being "all" or one target with what it needs.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# BRISSELWAND_JOBS caps the parallel jobs when several builds share the machine.
build_jobs() {
    echo "${BRISSELWAND_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

build_project() {
    local dir=$1 target=$2
    shift 2
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$root" -B "$dir" -G Ninja -DBRISSELWAND_WERROR="$werror" "$@" >/dev/null
    cmake --build "$dir" -j "$(build_jobs)" --target "$target"
}
