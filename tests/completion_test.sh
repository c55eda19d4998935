#!/bin/bash
# Checks the shell completions of hyconv against the command itself, and that the manual page
# names every option that --help names.
#
#   tests/completion_test.sh COMMAND COMPLETIONS_FOLDER [RENDERED_OR_SOURCE_MAN_PAGE]
#
# COMMAND is the built hyconv; COMPLETIONS_FOLDER holds hyconv.bash, _hyconv and hyconv.fish.
# bash is driven with and without Debian's bash-completion (when it is installed), fish through
# `complete -C`, zsh through a pseudo-terminal (zsh/zpty). A shell that is not installed is
# reported as skipped. Prints one "ok" line per check; exits 1 if any failed.
set -u

if (($# < 2)); then
    echo "usage: $0 COMMAND COMPLETIONS_FOLDER [MAN_PAGE]" >&2
    exit 2
fi
command=$(realpath "$1")
folder=$(realpath "$2")
page=${3:-}
failures=0

pass() { echo "ok - $*"; }
fail() {
    echo "not ok - $*"
    failures=$((failures + 1))
}
skip() { echo "ok - # skip $*"; }

# Compares two lists of words as sets (order and repeats aside).
check_same() {
    local name=$1 got expected
    got=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u | tr '\n' ' ')
    expected=$(tr ' ' '\n' <<<"$3" | sed '/^$/d' | sort -u | tr '\n' ' ')
    if [[ -n $expected && $got == "$expected" ]]; then
        pass "$name"
    else
        fail "$name: got [$got], expected [$expected]"
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/files"
ln -s "$command" "$work/bin/hyconv"
: >"$work/files/input.txt"
: >"$work/files/-dash.txt"

# What the completions should offer, read from the command by other means than theirs.
listing=$("$command" --list) || {
    echo "not ok - $command --list failed"
    exit 1
}
sources=$(awk '$3 == "->" { print $2 }' <<<"$listing" | sort -u | tr '\n' ' ')
targets=$(awk '$3 == "->" { print $4 }' <<<"$listing" | sort -u | tr '\n' ' ')
targets_i=$(tr ' ' '\n' <<<"$targets" | grep '^i' | tr '\n' ' ')
help=$("$command" --help)
options=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' |
    tr -d ' ,' | sort -u | tr '\n' ' ')
[[ $targets_i == *iso9985* ]] || fail "the command lists no target beginning with i"
[[ $options == *--to* ]] || fail "no options found in --help"

# ---- bash ----

# Completes LINE (the cursor at its end) with _hyconv as bash would, and prints the candidates.
# bash splits words at COMP_WORDBREAKS, so "--to=i" arrives as "--to", "=", "i".
bash_complete() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _hyconv
    printf '%s ' "${COMPREPLY[@]}"
}

run_bash_cases() {
    local mode=$1 line expected
    # Each case: the line to complete, then what it must offer.
    local -a cases=(
        "$command -t i" "$targets_i"
        "$command --to=i" "$targets_i"
        "$command -f " "$sources auto"
        "$command --from=" "$sources auto"
        "$command -t " "$targets"
        "$command -tis" "$(tr ' ' '\n' <<<"$targets_i" | sed '/^$/d; /^is/!d; s/^/-t/' | tr '\n' ' ')"
        "$command -" "$options"
        "$command -f unicode -t iso9985 inp" "input.txt"
        "$command -o inp" "input.txt"
        "$command -- -d" "-dash.txt"
        # A command that cannot be run: the lists written in the script stand in.
        "/nonexistent/hyconv -f " "$sources auto"
        "/nonexistent/hyconv -t " "$targets"
    )
    local i
    for ((i = 0; i < ${#cases[@]}; i += 2)); do
        line=${cases[i]}
        expected=${cases[i + 1]}
        check_same "bash ($mode): ${line/#$command/hyconv}" "$(cd "$work/files" && bash_complete "$line")" "$expected"
    done
}

bash_completion=/usr/share/bash-completion/bash_completion
# Each mode runs in a subshell of its own, so that one's functions do not reach the other; the
# subshell ends with status 1 when a check in it failed.
(
    source "$folder/hyconv.bash"
    run_bash_cases "alone"
    exit $((failures > 0))
) || failures=$((failures + 1))
if [[ -r $bash_completion ]]; then
    (
        source "$bash_completion"
        source "$folder/hyconv.bash"
        declare -F _init_completion >/dev/null || fail "bash-completion has no _init_completion"
        run_bash_cases "bash-completion"
        exit $((failures > 0))
    ) || failures=$((failures + 1))
else
    skip "bash with bash-completion: $bash_completion is not installed"
fi

# ---- fish ----

if command -v fish >/dev/null; then
    if fish -n "$folder/hyconv.fish"; then pass "fish parses hyconv.fish"; else fail "fish -n hyconv.fish"; fi
    fish_complete() {
        (cd "$work/files" && PATH="$work/bin:$PATH" fish --no-config -c \
            "source $(printf '%q' "$folder/hyconv.fish"); complete -C $(printf '%q' "$1")") |
            cut -f1 | tr '\n' ' '
    }
    long_options=$(tr ' ' '\n' <<<"$options" | grep '^--' | tr '\n' ' ')
    check_same "fish: hyconv -t i" "$(fish_complete 'hyconv -t i')" "$targets_i"
    check_same "fish: hyconv -f " "$(fish_complete 'hyconv -f ')" "$sources auto"
    check_same "fish: hyconv --to=i" "$(fish_complete 'hyconv --to=i')" \
        "$(tr ' ' '\n' <<<"$targets_i" | sed '/^$/d; s/^/--to=/' | tr '\n' ' ')"
    check_same "fish: hyconv --" "$(fish_complete 'hyconv --')" "$long_options"
    check_same "fish: hyconv -f unicode -t iso9985 inp" \
        "$(fish_complete 'hyconv -f unicode -t iso9985 inp')" "input.txt"
    check_same "fish: /nonexistent/hyconv -t " "$(fish_complete '/nonexistent/hyconv -t ')" "$targets"
else
    skip "fish is not installed"
fi

# ---- zsh ----

if command -v zsh >/dev/null; then
    if zsh -n "$folder/_hyconv"; then pass "zsh parses _hyconv"; else fail "zsh -n _hyconv"; fi
    # The function that reads the command's list, run on its own (also for a missing command).
    zsh_schemes() {
        zsh -f -c 'source "$1"; __hyconv_schemes "$2" "$3"' zsh "$folder/_hyconv" "$1" "$2" |
            cut -d: -f1 | tr '\n' ' '
    }
    check_same "zsh: sources from the command" "$(zsh_schemes "$command" sources)" "$sources"
    check_same "zsh: targets from the command" "$(zsh_schemes "$command" targets)" "$targets"
    check_same "zsh: sources without the command" "$(zsh_schemes /nonexistent/hyconv sources)" "$sources"
    check_same "zsh: targets without the command" "$(zsh_schemes /nonexistent/hyconv targets)" "$targets"

    # Types LINE and two tabs into an interactive zsh with compinit and prints the listing's
    # first column: zsh lists candidates as "TOKEN  -- description".
    mkdir "$work/zfunctions"
    cp "$folder/_hyconv" "$work/zfunctions/"
    zsh_complete() {
        zsh -f -c '
            zmodload zsh/zpty || exit 3
            zpty z "TERM=dumb zsh -f -i"
            all=
            until_seen() {   # reads what the shell wrote until $1 shows, for at most 10 s
                local out; integer i
                for (( i = 0; i < 200; i++ )); do
                    while zpty -r -t z out; do all+=$out; done
                    [[ $all == *$1* ]] && return 0
                    sleep 0.05
                done
                return 1
            }
            zpty -w z "PS1=\"%% \"; fpath=(${(q)1} \$fpath); path=(${(q)2} \$path); cd ${(q)3}; autoload -Uz compinit; compinit -u -D; print -r -- READY\"\"MARK"
            until_seen READYMARK || exit 4
            sleep 0.2; all=
            zpty -w -n z "$4"$'"'"'\t\t\C-u'"'"'
            sleep 0.5
            zpty -w z "print -r -- END\"\"MARK"
            until_seen ENDMARK || exit 4
            zpty -d z
            print -r -- "$all"
        ' zsh "$work/zfunctions" "$work/bin" "$work/files" "$1" | tr '\r' '\n' |
            sed -n 's/^\([A-Za-z0-9][A-Za-z0-9._-]*\)  *-- .*/\1/p' | tr '\n' ' '
    }
    if zsh -f -c 'zmodload zsh/zpty' 2>/dev/null; then
        check_same "zsh: hyconv -t i" "$(zsh_complete 'hyconv -t i')" "$targets_i"
        check_same "zsh: hyconv -f " "$(zsh_complete 'hyconv -f ')" "$sources auto"
    else
        skip "zsh completion in a terminal: no zsh/zpty module"
    fi
else
    skip "zsh is not installed"
fi

# ---- the manual page ----

if [[ -n $page ]]; then
    if [[ $page == *.scd ]]; then
        scdoc <"$page" >"$work/page.1" || fail "scdoc cannot read $page"
        page=$work/page.1
    fi
    # Wide enough that no option name is broken across lines.
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$page" 2>"$work/man.err" | col -b)
    if [[ -n $rendered && ! -s $work/man.err ]]; then
        pass "man -l renders the page"
    else
        fail "man -l: $(cat "$work/man.err")"
    fi
    [[ $rendered == *Երևան* ]] && pass "the page shows Armenian letters" ||
        fail "the page shows no Armenian letters in a UTF-8 locale"
    section=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$rendered")
    missing=""
    for option in $options; do
        grep -qE "(^|[^[:alnum:]-])${option}([^[:alnum:]-]|$)" <<<"$section" || missing+=" $option"
    done
    [[ -z $missing ]] && pass "OPTIONS names every option of --help ($options)" ||
        fail "OPTIONS does not name:$missing"
    section=$(sed -n '/^SCHEMES/,/^EXAMPLES/p' <<<"$rendered")
    missing=""
    for token in $sources $targets; do
        grep -qE "(^|[^[:alnum:]-])${token}([^[:alnum:]-]|$)" <<<"$section" || missing+=" $token"
    done
    [[ -z $missing ]] && pass "SCHEMES names every source and target" ||
        fail "SCHEMES does not name:$missing"
fi

exit $((failures > 0))
