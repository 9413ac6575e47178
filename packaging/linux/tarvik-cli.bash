# bash completion of tarvik-cli: subcommands and options as the program's own --help lists them.
_tarvik_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} sub="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in -*) ;; *) sub=$word; break ;; esac
    done
    local help
    if [[ -z $sub ]]; then
        help=$(tarvik-cli --help 2>/dev/null)
        if [[ $cur != -* ]]; then
            COMPREPLY=($(compgen -W "$(awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}' <<<"$help")" -- "$cur"))
            return
        fi
    else
        help=$(tarvik-cli "$sub" --help 2>/dev/null)
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(grep -oE -- '(^|[ ,])-{1,2}[A-Za-z][A-Za-z-]*' <<<"$help" | tr -d ' ,')" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _tarvik_cli tarvik-cli
