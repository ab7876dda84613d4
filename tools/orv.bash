# Bash completion of orv. The commands, their words and options come from the tool itself
# (`orv --help`, `orv COMMAND --help`), so a new command is completed without a change here;
# an interface or adapter GUID is completed from `orv interfaces` and `orv connections`.
_orv() {
    local cur=${COMP_WORDS[COMP_CWORD]} tool=${COMP_WORDS[0]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        local commands
        commands=$("$tool" --help 2>/dev/null | sed -n '/^commands:$/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p')
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version --json" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]} usage
    usage=$("$tool" "$command" --help 2>/dev/null | sed -n '1s/^usage: orv [^ ]* //p')
    case $cur in
    -*)
        local options
        options=$(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u)
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
        ;;
    \{*)
        local guids
        guids=$({ "$tool" interfaces; "$tool" connections; } 2>/dev/null | grep -o '{[0-9A-Fa-f-]*}' | sort -u)
        mapfile -t COMPREPLY < <(compgen -W "$guids" -- "$cur")
        ;;
    *)
        # The words a form of the command starts with ("count | get PIN | ...": count, get).
        if [ "$COMP_CWORD" -eq 2 ]; then
            local words
            words=$(sed 's/ | /\n/g' <<<"$usage" | sed -n 's/^\([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p')
            mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        fi
        ;;
    esac
}
complete -F _orv orv
