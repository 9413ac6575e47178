#!/usr/bin/env bash
# The bash completion of tarvik-cli against the program's own help: the value of an option
# is neither taken for the subcommand nor completed as a file name; choices come from the help.
# Usage: bash-completion.sh TARVIK_CLI SOURCE_DIR
set -u
cli_dir=$(cd "$(dirname "$1")" && pwd)
export PATH="$cli_dir:$PATH"
. "$2/packaging/linux/tarvik-cli.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir folder && touch image.img
failures=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tarvik_cli
    local got="${COMPREPLY[*]}"
    if [[ $got != "$want" ]]; then
        echo "FAIL: [$*] completed to [$got], expected [$want]"
        failures=$((failures + 1))
    fi
}
expect "ls lost" tarvik-cli --read-errors abort l
expect "abort ignore retry=" tarvik-cli --read-errors ""
expect "--overwrite" tarvik-cli --read-errors abort save image.img --over
expect "ask all never" tarvik-cli save image.img --overwrite ""
expect "all" tarvik-cli save image.img --overwrite al
expect "folder" tarvik-cli save image.img --out ""
expect "" tarvik-cli save image.img --drive ""
expect "image.img" tarvik-cli save ima
expect "abort ignore retry=" tarvik-cli ls image.img --read-errors ""
[[ $failures -eq 0 ]] && echo "bash completion: all cases pass"
exit $((failures > 0))
