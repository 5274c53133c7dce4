# bash completion for znmdelvo
_znmdelvo() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "export verify demo-db --help --version" -- "$cur"))
    return
  fi
  case "$prev" in
    --database|--report|--password-file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --output|--root) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --driver) COMPREPLY=($(compgen -W "SQLITE PG MSSQL ORA" -- "$cur")); return ;;
    --locale) COMPREPLY=($(compgen -W "es_CO es_ES en_US de_DE nl_NL C" -- "$cur")); return ;;
    --progress) COMPREPLY=($(compgen -W "auto log" -- "$cur")); return ;;
  esac
  case "${COMP_WORDS[1]}" in
    export)
      COMPREPLY=($(compgen -W "--rate --database --driver --server --port --alias --user
        --password-file --company --locale --root --output --where --report --dry-run --strict --json
        --quiet --progress=log --verbose --help" -- "$cur")) ;;
    verify) COMPREPLY=($(compgen -W "--output --repair --help" -- "$cur")) ;;
    demo-db) COMPREPLY=($(compgen -W "--movements --seed --force --help" -- "$cur")) ;;
  esac
}
complete -F _znmdelvo znmdelvo
