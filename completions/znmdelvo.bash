# bash completion for znmdelvo
_znmdelvo() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "export verify demo-db --help --version" -- "$cur"))
    return
  fi
  # Folder and file names are completed one per line, so that a name with blanks stays one
  # word; bash then quotes it.
  local IFS=$'\n'
  case "$prev" in
    --database|--report|--password-file)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --output|--root)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --driver) COMPREPLY=($(compgen -W $'SQLITE\nPG\nMSSQL\nORA\nODBC' -- "$cur")); return ;;
    --odbc-driver) COMPREPLY=($(compgen -W "$(odbcinst -q -d 2>/dev/null | tr -d '[]')" -- "$cur")); return ;;
    --dsn) COMPREPLY=($(compgen -W "$(odbcinst -q -s 2>/dev/null | tr -d '[]')" -- "$cur")); return ;;
    --locale) COMPREPLY=($(compgen -W $'es_CO\nes_ES\nen_US\nde_DE\nnl_NL\nC' -- "$cur")); return ;;
    --progress) COMPREPLY=($(compgen -W $'auto\nlog' -- "$cur")); return ;;
    # A value the user types: nothing to offer, and no option in its place.
    --company|--rate|--server|--port|--alias|--user|--where|--movements|--seed)
      COMPREPLY=(); return ;;
  esac
  local opciones
  case "${COMP_WORDS[1]}" in
    export)
      opciones="--rate --database --driver --server --port --alias --user --odbc-driver --dsn
        --password-file --company --all-companies --accept-rate-change --locale --root --output
        --where --report --dry-run --strict --json --quiet --progress=log --verbose --help" ;;
    verify) opciones="--output --json --repair --help" ;;
    demo-db) opciones="--movements --seed --force --driver --server --port --alias --user
        --odbc-driver --dsn --password-file --help" ;;
  esac
  IFS=$' \t\n'
  COMPREPLY=($(compgen -W "$opciones" -- "$cur"))
}
complete -F _znmdelvo znmdelvo
