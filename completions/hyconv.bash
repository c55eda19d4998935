# bash completion for hyconv                              -*- shell-script -*-
#
# Scheme tokens come from the command itself: `hyconv --list` names every pair as
# "N  FROM -> TO ...", so the sources and targets of the installed version are offered, new ones
# included. It takes a few milliseconds. Where the command cannot be run (not installed yet, a
# typing error in its path), the lists below stand in.

_hyconv_fallback_sources="armscii8 unicode vemor hubschmann-meillet iso9985 iso9985-rfc1345
ala-lc ala-lc-rfc1345 ala-lc-2022 armscii8-as-cp1252 armscii8-as-cp1251 utf8-as-cp1252
utf8-as-cp1251 utf16"
_hyconv_fallback_targets="unicode vemor hubschmann-meillet iso9985 iso9985-rfc1345 ala-lc
ala-lc-rfc1345 bgn-pcgn ala-lc-2022 bgn-pcgn-1981 armscii8"

# Prints the tokens of one side of the pairs ("sources" or "targets") of the command $1, each
# once, in the order --list first names them.
_hyconv_schemes()
{
    local command=$1 side=$2 listing from arrow to rest seen=" "
    command=${command/#\~/$HOME}
    if listing=$("$command" --list </dev/null 2>/dev/null) && [[ $listing == *" -> "* ]]; then
        while read -r _ from arrow to rest; do
            [[ $arrow == "->" ]] || continue
            local token=$from
            [[ $side == targets ]] && token=$to
            [[ $seen == *" $token "* ]] && continue
            seen+="$token "
            printf '%s\n' "$token"
        done <<<"$listing"
    elif [[ $side == sources ]]; then
        printf '%s\n' $_hyconv_fallback_sources
    else
        printf '%s\n' $_hyconv_fallback_targets
    fi
}

_hyconv_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$1"))
    fi
}

_hyconv()
{
    local cur prev words cword split=false
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        # Without bash-completion: bash splits "--to=i" into "--to", "=", "i".
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        if [[ $cur == "=" && $prev == --* ]]; then
            cur="" split=true
        elif [[ $prev == "=" && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
            prev=${COMP_WORDS[COMP_CWORD - 2]} split=true
        fi
    fi

    # After "--" every word is an input file.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == "--" ]]; then
            _hyconv_files "$cur"
            return
        fi
    done

    case $prev in
        -f | --from)
            COMPREPLY=($(compgen -W "$(_hyconv_schemes "${words[0]}" sources)"$'\n'auto -- "$cur"))
            return
            ;;
        -t | --to)
            COMPREPLY=($(compgen -W "$(_hyconv_schemes "${words[0]}" targets)" -- "$cur"))
            return
            ;;
        -o | --output)
            _hyconv_files "$cur"
            return
            ;;
    esac
    $split && return

    # A value joined to its short option: -tiso, -fauto.
    case $cur in
        -f?*)
            COMPREPLY=($(compgen -P -f -W "$(_hyconv_schemes "${words[0]}" sources)"$'\n'auto \
                -- "${cur#-f}"))
            return
            ;;
        -t?*)
            COMPREPLY=($(compgen -P -t -W "$(_hyconv_schemes "${words[0]}" targets)" -- "${cur#-t}"))
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -f --from -t --to -o --output -c --replace-invalid
            --list --detect --version' -- "$cur"))
        return
    fi
    _hyconv_files "$cur"
}

complete -F _hyconv hyconv

# ex: filetype=sh
