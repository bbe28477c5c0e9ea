# Sourced by the install tests. cmake --install and cpack write their manifests into the build
# folder, over those of a user's own install from it: keep_manifests BUILD_DIR SCRATCH NAME...
# sets them aside, put_back_manifests restores them (and removes a manifest there was none of).
kept_manifests=()
keep_manifests() {
    local build=$1 scratch=$2 name
    shift 2
    for name in "$@"; do
        if [ -f "$build/$name" ]; then cp -p "$build/$name" "$scratch/kept-$name"; fi
        kept_manifests+=("$build/$name" "$scratch/kept-$name")
    done
}
put_back_manifests() {
    local i
    for ((i = 0; i < ${#kept_manifests[@]}; i += 2)); do
        if [ -f "${kept_manifests[i + 1]}" ]; then
            mv -f "${kept_manifests[i + 1]}" "${kept_manifests[i]}"
        else
            rm -f "${kept_manifests[i]}"
        fi
    done
    kept_manifests=()
}
