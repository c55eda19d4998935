# fish completion for hyconv
#
# Scheme tokens come from the command itself: `hyconv --list` names every pair as
# "N  FROM -> TO ..." and then each scheme with a line that says what it is, so the installed
# version's sources and targets are offered with their descriptions. Where the command cannot be
# run, the lists below stand in.

set -g __hyconv_fallback_sources armscii8 unicode vemor hubschmann-meillet iso9985 \
    iso9985-rfc1345 ala-lc ala-lc-rfc1345 ala-lc-2022 armscii8-as-cp1252 armscii8-as-cp1251 \
    utf8-as-cp1252 utf8-as-cp1251 utf16
set -g __hyconv_fallback_targets unicode vemor hubschmann-meillet iso9985 iso9985-rfc1345 \
    ala-lc ala-lc-rfc1345 bgn-pcgn ala-lc-2022 bgn-pcgn-1981 armscii8

# Prints "TOKEN<tab>DESCRIPTION" for one side of the pairs (sources or targets), each once.
function __hyconv_schemes --argument-names side
    set -l command (commandline -opc)[1]
    set -q command[1]; or set command hyconv
    set -l listing
    if command -q -- $command
        set listing (command $command --list </dev/null 2>/dev/null)
    end
    if not string match -q -- '* -> *' $listing
        if test "$side" = sources
            printf '%s\n' $__hyconv_fallback_sources
        else
            printf '%s\n' $__hyconv_fallback_targets
        end
        return
    end
    set -l tokens
    set -l in_schemes 0
    for line in $listing
        if test "$line" = 'Schemes:'
            set in_schemes 1
            continue
        end
        set -l fields (string split -n ' ' -- (string trim -- $line))
        if test $in_schemes = 0
            test (count $fields) -ge 4; and test "$fields[3]" = '->'; or continue
            set -l token $fields[2]
            test "$side" = targets; and set token $fields[4]
            contains -- $token $tokens; or set -a tokens $token
        else if set -q fields[2]; and contains -- $fields[1] $tokens
            printf '%s\t%s\n' $fields[1] (string join ' ' -- $fields[2..-1])
        end
    end
end

complete -c hyconv -s h -l help -d 'Print the help and exit'
complete -c hyconv -s f -l from -x -d 'Source scheme' \
    -a '(__hyconv_schemes sources; printf "auto\tthe source each input reads as\n")'
complete -c hyconv -s t -l to -x -d 'Target scheme' -a '(__hyconv_schemes targets)'
complete -c hyconv -s o -l output -r -F -d 'Write to this file'
complete -c hyconv -s c -l replace-invalid -d 'Replace ill-formed UTF-8 with U+FFFD'
complete -c hyconv -l list -d 'List the conversions and schemes'
complete -c hyconv -l detect -d 'Print what each input reads as'
complete -c hyconv -l version -d 'Print the version and exit'
