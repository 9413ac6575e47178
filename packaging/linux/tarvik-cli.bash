# bash completion of tarvik-cli: subcommands and options as the program's own --help lists them.
# An option shown with a value type (--drive INT, --overwrite TEXT:{ask,all,never}) takes the
# next word: that word is neither the subcommand nor a file name, and it is completed from the
# choices the help gives.

# "--option TYPE" for each option of a help text that takes a value.
_tarvik_cli_valued() {
    awk '$1 ~ /^-/ && $2 ~ /^[A-Z]+(:|$)/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i], $2 }'
}

_tarvik_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev="" sub="" word i
    ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD-1]}
    local help valued
    help=$(tarvik-cli --help 2>/dev/null)
    valued=$(_tarvik_cli_valued <<<"$help")
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            # The value of an option before the subcommand (--read-errors abort) is skipped.
            grep -q -- "^$word " <<<"$valued" && ((i++))
            continue
        fi
        sub=$word
        break
    done
    if [[ -n $sub ]]; then
        help=$(tarvik-cli "$sub" --help 2>/dev/null)
        valued+=$'\n'$(_tarvik_cli_valued <<<"$help")
    fi
    # The word after an option that takes a value: its choices, a folder for --out, else nothing.
    local type
    type=$(awk -v option="$prev" '$1 == option { print $2; exit }' <<<"$valued")
    if [[ -n $prev && -n $type ]]; then
        case $prev in
        --out) COMPREPLY=($(compgen -d -- "$cur")) ;;
        --read-errors) COMPREPLY=($(compgen -W "abort ignore retry=" -- "$cur")) ;;
        *)
            if [[ $type == *:{*} ]]; then
                local choices=${type#*:\{}
                choices=${choices%\}}
                COMPREPLY=($(compgen -W "${choices//,/ }" -- "$cur"))
            else
                COMPREPLY=()
            fi
            ;;
        esac
        return
    fi
    if [[ -z $sub && $cur != -* ]]; then
        COMPREPLY=($(compgen -W "$(awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}' <<<"$help")" -- "$cur"))
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(grep -oE -- '(^|[ ,])-{1,2}[A-Za-z][A-Za-z-]*' <<<"$help" | tr -d ' ,')" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _tarvik_cli tarvik-cli
