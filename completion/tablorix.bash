# bash completion for tablorix(1).
#
# The options and commands are those `tablorix --help` lists, asked of the program being
# completed, so that they are always the ones it takes; so are the values of an option the help
# writes as --OPTION[=A|B|C] and the code pages it names. NAME completes to the databases of a
# folder: the names of its .HDR files in any case, without the extension.

# The --help text of the program the command line runs (a ~/ path taken as the shell would).
_tablorix_help() {
  local program=$1
  # shellcheck disable=SC2088 # the word as typed, its tilde not yet expanded
  [[ $program == '~/'* ]] && program=$HOME/${program#'~/'}
  "$program" --help 2>/dev/null || tablorix --help 2>/dev/null
}

# Every option the help names: "--read-only", "--codepage=" for one that wants a value, "-R".
_tablorix_options() {
  local help=$1
  printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z0-9-]*(=|\[=)?' | sed 's/\[=$//' | sort -u |
    awk '{ seen[$0] = 1; words[NR] = $0 } END { for (i = 1; i <= NR; i++) { w = words[i]; if (w !~ /=$/ || !(substr(w, 1, length(w) - 1) in seen)) print w } }'
  printf '%s\n' "$help" | grep -oE -- '(^|[ [(;])-[A-Za-z], --' | grep -oE -- '-[A-Za-z],' | tr -d , | sort -u
}

# The long option a word names: itself, or the one the help gives beside a short one ("-o, --output").
_tablorix_long() {
  local help=$1 word=${2%%=*}
  if [[ $word =~ ^-[A-Za-z]$ ]]; then
    printf '%s\n' "$help" | grep -oE -- "(^|[ [(;])$word, --[a-z][a-z0-9-]*" | sed 's/.*, //' | head -n 1
  elif [[ $word =~ ^--[a-z][a-z0-9-]*$ ]]; then
    printf '%s\n' "$word"
  fi
}

# Whether the option a word names takes the next word as its value: the help writes it
# --OPTION=VALUE, or --OPTION VALUE with VALUE in capitals (not the NAME after a command).
_tablorix_takes_value() {
  local help=$1 option
  option=$(_tablorix_long "$help" "$2")
  [[ -n $option ]] || return 1
  printf '%s\n' "$help" | grep -qE -- "(^|[ ,[])$option(=| )[A-Z]" || return 1
  ! _tablorix_is_command "$help" "$option"
}

# Whether the option is a command: the help's usage of one begins with it, then NAME or a value.
_tablorix_is_command() {
  local help=$1 option
  option=$(_tablorix_long "$help" "$2")
  [[ -n $option ]] && printf '%s\n' "$help" | grep -qE -- "^ +$option( NAME|\[=)"
}

# The values option $2 takes: those the help lists as --OPTION[=A|B] or --OPTION=A|B, the code
# pages it names beside --codepage, GNU's backup controls, or files.
_tablorix_values() {
  local help=$1 option cur=$3 listed
  option=$(_tablorix_long "$help" "$2")
  [[ -n $option ]] || return
  listed=$(printf '%s\n' "$help" | grep -oE -- "$option\[?=[a-z0-9]+(\|[a-z0-9]+)+" | sed -E 's/^[^=]*=//' | tr '|' '\n')
  if [[ -n $listed ]]; then
    compgen -W "$listed" -- "$cur"
    return
  fi
  case $option in
    --codepage)
      compgen -W "$(printf '%s\n' "$help" | sed -n '/--codepage=/,/^ *-[-A-Za-z]/p' | sed '$d' |
        grep -oE '\b[0-9]{3,4}\b')" -- "$cur" ;;
    --backup) compgen -W 'none off numbered t existing nil simple never' -- "$cur" ;;
    *)
      if printf '%s\n' "$help" | grep -qE -- "$option(=| )FILE"; then compgen -f -- "$cur"; fi ;;
  esac
}

# The databases whose names begin with $1, the case aside: each .HDR file's name without its
# extension, and the folders to look in.
_tablorix_databases() {
  local cur=$1 dir='' base file name
  [[ $cur == */* ]] && dir=${cur%/*}/
  base=${cur##*/}
  local nocase files=("${dir:-./}"*)
  [[ $base == .* ]] && files=("${dir:-./}".*)  # hidden ones only when asked for, as for files
  nocase=$(shopt -p nocasematch)
  shopt -s nocasematch
  for file in "${files[@]}"; do
    name=${file##*/}
    [[ $name == . || $name == .. || $name != "$base"* ]] && continue
    if [[ -d $file ]]; then
      printf '%s\n' "$dir$name"
    elif [[ -f $file && $name == ?*.hdr ]]; then
      printf '%s\n' "$dir${name%.*}"
    fi
  done
  eval "$nocase"
}

_tablorix() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev='' option='' help word command='' i operands=0 ended=''
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  help=$(_tablorix_help "${COMP_WORDS[0]}")
  COMPREPLY=()

  # --OPTION=VALUE: the shell splits it at the "=" unless COMP_WORDBREAKS lacks one.
  if [[ $cur == = ]]; then
    option=$prev cur=''
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    mapfile -t COMPREPLY < <(_tablorix_values "$help" "$option" "${cur#*=}" | sed "s|^|$option=|")
    return
  fi
  if [[ -n $option ]]; then
    mapfile -t COMPREPLY < <(_tablorix_values "$help" "$option" "$cur")
    compopt -o filenames 2>/dev/null
    return 0
  fi

  # What the words before this one are: options, their values, the command, the operands.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended || $word != -?* ]]; then
      ((operands += 1))
    elif [[ $word == -- ]]; then
      ended=yes
    else
      _tablorix_is_command "$help" "$word" && command=${word%%=*}
      if [[ ${COMP_WORDS[i + 1]} == = ]]; then
        ((i += 2))  # --OPTION=VALUE split at the "="
      elif [[ $word != *=* ]] && _tablorix_takes_value "$help" "$word"; then
        ((i += 1))
      fi
    fi
  done
  if [[ -z $ended && $prev == -?* && $prev != *=* ]] && _tablorix_takes_value "$help" "$prev"; then
    prev=$(_tablorix_long "$help" "$prev")
    mapfile -t COMPREPLY < <(_tablorix_values "$help" "$prev" "$cur")
    compopt -o filenames 2>/dev/null
    return 0
  fi

  if [[ -z $ended && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_tablorix_options "$help")" -- "$cur")
    if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]]; then compopt -o nospace 2>/dev/null; fi
    return 0
  fi
  compopt -o filenames 2>/dev/null
  if ((operands == 0)); then
    mapfile -t COMPREPLY < <(_tablorix_databases "$cur")
  elif [[ $command == --import ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
  return 0
}

complete -F _tablorix tablorix
