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
    --driver) COMPREPLY=($(compgen -W "SQLITE PG MSSQL ORA ODBC" -- "$cur")); return ;;
    --odbc-driver) local IFS=$'\n'; COMPREPLY=($(compgen -W "$(odbcinst -q -d 2>/dev/null | tr -d '[]')" -- "$cur")); return ;;
    --dsn) local IFS=$'\n'; COMPREPLY=($(compgen -W "$(odbcinst -q -s 2>/dev/null | tr -d '[]')" -- "$cur")); return ;;
    --locale) COMPREPLY=($(compgen -W "es_CO es_ES en_US de_DE nl_NL C" -- "$cur")); return ;;
    --progress) COMPREPLY=($(compgen -W "auto log" -- "$cur")); return ;;
  esac
  case "${COMP_WORDS[1]}" in
    export)
      COMPREPLY=($(compgen -W "--rate --database --driver --server --port --alias --user
        --odbc-driver --dsn --password-file --company --locale --root --output --where --report
        --dry-run --strict --json --quiet --progress=log --verbose --help" -- "$cur")) ;;
    verify) COMPREPLY=($(compgen -W "--output --repair --help" -- "$cur")) ;;
    demo-db) COMPREPLY=($(compgen -W "--movements --seed --force --driver --server --port
        --alias --user --odbc-driver --dsn --password-file --help" -- "$cur")) ;;
  esac
}
complete -F _znmdelvo znmdelvo
