# Bash completion for torvik: the words of each form of its command line,
# and the names of files where a form takes a file.
#
#   torvik [-q] [--best] SWITCH[ID] INPUT OUTPUT   SWITCH: c, e, f or d, any case;
#                                                  with --best c, e or f
#   torvik [-q] l FILE
#   torvik [-q] t FILE
#   torvik -h | --help
#   torvik -V | --version
#
# Installed as share/bash-completion/completions/torvik, where
# bash-completion loads it the first time torvik is completed. It works
# without bash-completion too, once sourced, with bash's own file names.

# Puts the names of files and folders that begin with the word into
# COMPREPLY: through bash-completion where it is loaded (it knows quoting,
# ~ and the user's settings), else through bash alone.
_torvik_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$1")
    fi
}

_torvik()
{
    local cur words cword
    if declare -F _init_completion >/dev/null; then
        # Leaves redirections (> log) to bash-completion.
        _init_completion || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
    fi
    COMPREPLY=()

    # The form's first word: after -q and --best, in either order, each
    # once, if they came first.
    local first=1 quiet='' best=''
    while ((first < cword)); do
        if [[ -z $quiet && (${words[first]} == -q || ${words[first]} == --quiet) ]]; then
            quiet=1
        elif [[ -z $best && ${words[first]} == --best ]]; then
            best=1
        else
            break
        fi
        first=$((first + 1))
    done
    if ((cword == first)); then
        # --best only before a compressing switch.
        local forms="c e f"
        [[ -z $best ]] && forms+=" d l t --best"
        # The options go before a form, and -h and -V stand alone.
        [[ -z $quiet ]] && forms+=" -q --quiet"
        ((first == 1)) && forms+=" -h --help -V --version"
        mapfile -t COMPREPLY < <(compgen -W "$forms" -- "$cur")
        return
    fi

    # How many file names the form takes after its first word. A switch
    # letter is followed directly by the ID, if any, as the tool reads it.
    local file_count
    case ${words[first]} in
    l | L | t | T) file_count=1 ;;
    [cCeEfFdD]*) file_count=2 ;;
    *) file_count=0 ;;
    esac
    # With --best only a compressing switch takes files.
    [[ -n $best && ${words[first]} != [cCeEfF]* ]] && file_count=0
    if ((cword - first <= file_count)); then
        _torvik_files "$cur"
    fi
}

complete -F _torvik torvik
