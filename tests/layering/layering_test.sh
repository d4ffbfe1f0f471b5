#!/usr/bin/env bash
# Holds every include of src/ to the layer table that cmake/layers.cmake writes, and shows that
# the build itself refuses a wrong one: a header of each layer that is not below a layer does not
# compile against that layer's include root, while one of its own does.
#   layering_test.sh LAYERS_TXT SOURCE_DIR LAYER_ROOTS CXX
# LAYERS_TXT lines: name:folder,folder:dep,dep (roots exist only for the library layers).
# Ends with "N passed, N failed" over the checks.
set -uo pipefail
table="$1" src="$2/src" roots="$3" cxx="$4"

declare -A folders deps allowed
names=()
while IFS=: read -r name fs ds; do
    [[ -n "$name" ]] || continue
    names+=("$name")
    folders[$name]="${fs//,/ }"
    deps[$name]="${ds//,/ }"
done <"$table"

closure() { # closure NAME: the layer and every layer below it
    local seen=" $1 " todo=($1) n d
    while ((${#todo[@]})); do
        n="${todo[0]}"
        todo=("${todo[@]:1}")
        for d in ${deps[$n]}; do
            [[ "$seen" == *" $d "* ]] || { seen+="$d "; todo+=("$d"); }
        done
    done
    echo "$seen"
}
for n in "${names[@]}"; do allowed[$n]="$(closure "$n")"; done

layer_of_include() { # the layer whose folder holds an include path, or nothing (outside src/)
    local inc="$1" best="" bestlen=0 n f
    for n in "${names[@]}"; do
        for f in ${folders[$n]}; do
            if [[ "$inc" == "$f/"* && ${#f} -gt $bestlen && "${inc#"$f/"}" != */* ]]; then
                best="$n"
                bestlen=${#f}
            fi
        done
    done
    echo "$best"
}

passed=0 failed=0
# 1. Every include of every file.
for n in "${names[@]}"; do
    for f in ${folders[$n]}; do
        for file in "$src/$f"/*.h "$src/$f"/*.cpp; do
            [[ -f "$file" ]] || continue
            while read -r inc; do
                target="$(layer_of_include "$inc")"
                [[ -n "$target" ]] || continue
                if [[ "${allowed[$n]}" == *" $target "* ]]; then
                    passed=$((passed + 1))
                else
                    failed=$((failed + 1))
                    echo "FAIL: ${file#"$src/"} ($n) includes $inc ($target, not below $n)"
                fi
            done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
        done
    done
done

# 2. The compiler refuses what the table refuses, for every pair of library layers.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
first_header() { ls "$src/$1"/*.h 2>/dev/null | head -n 1; }
for n in "${names[@]}"; do
    [[ -d "$roots/$n" ]] || continue
    flags=()
    for d in ${allowed[$n]}; do [[ -d "$roots/$d" ]] && flags+=(-I "$roots/$d"); done
    for m in "${names[@]}"; do
        [[ -d "$roots/$m" ]] || continue
        f="${folders[$m]%% *}"
        header="$(first_header "$f")"
        [[ -n "$header" ]] || continue
        echo "#include \"${header#"$src/"}\"" >"$probe/p.cpp"
        if "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$probe/p.cpp" 2>/dev/null; then compiles=1; else compiles=0; fi
        if [[ "${allowed[$n]}" == *" $m "* ]]; then want=1; else want=0; fi
        if ((compiles == want)); then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAIL: the $n layer $( ((compiles)) && echo compiles || echo does not compile) ${header#"$src/"}"
        fi
    done
done
echo "layering: $passed passed, $failed failed"
((failed == 0))
