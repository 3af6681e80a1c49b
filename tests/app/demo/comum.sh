# The helpers of the demo runs: a virtual display of its own, scripts/run on it with a free port for
# the tax authority, keys typed and clicks made with xdotool as a cashier does, screenshots, and the
# store's database read back once the program has ended. Sourced by each run with
#   checkout folder, artifacts folder.
set -euo pipefail

checkout="$1"
artefatos="$2"
mkdir -p "$artefatos"
: "${QUENRIVOSA_ROOT:?the store root of the run (tests/support/isolated gives one)}"
base="$QUENRIVOSA_ROOT/Lumivendo"
trabalho="$(mktemp -d "${TMPDIR:-/tmp}/demo-XXXXXX")"
export FIREBIRD_LOCK="$QUENRIVOSA_ROOT/.firebird/lock" FIREBIRD_TMP="$QUENRIVOSA_ROOT/.firebird/tmp"
# The screens on the virtual display (the test run sets offscreen for the others).
export QT_QPA_PLATFORM=xcb
# The build tree whose program runs (the test's own; build/ by default).
export LUMIVENDO_BUILD="${LUMIVENDO_BUILD:-$checkout/build}"
[ -x "$LUMIVENDO_BUILD/app/lumivendo-e" ] || { echo "demo: $LUMIVENDO_BUILD/app/lumivendo-e não foi construído" >&2; exit 1; }

for programa in Xvfb xdotool import isql-fb pdftotext zbarimg tesseract; do
  command -v "$programa" >/dev/null || { echo "demo: $programa não instalado (scripts/setup o instala)" >&2; exit 1; }
done

falha() {
  echo "demo: $*" >&2
  tira_foto "falha"
  exit 1
}

# A display of its own: Xvfb picks a free number and tells it on a descriptor.
Xvfb -displayfd 7 -screen 0 1366x900x24 -nolisten tcp 7>"$trabalho/display" >"$trabalho/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$trabalho/display" ] && break; sleep 0.05; done
[ -s "$trabalho/display" ] || { echo "demo: o Xvfb não abriu" >&2; exit 1; }
export DISPLAY=":$(cat "$trabalho/display")"

# A loopback port nobody listens on, for the tax authority of this run.
porta_livre() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  echo "demo: nenhuma porta livre" >&2
  exit 1
}
export LUMIVENDO_SEFAZ_PORTA="$(porta_livre)"

run=""
programa=""
encerra_tudo() {
  if [ -n "$run" ] && kill -0 "$run" 2>/dev/null; then
    kill -TERM "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$trabalho"
}
trap encerra_tudo EXIT

fotos=0
tira_foto() {
  fotos=$((fotos + 1))
  import -window root "$artefatos/$(printf '%02d' "$fotos")-$1.png" 2>/dev/null || true
}

# Waits (up to 90 s: the machine may be loaded) for a visible window whose name matches.
espera_janela() {
  for _ in $(seq 900); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    if [ -n "$run" ] && ! kill -0 "$run" 2>/dev/null; then
      run=""
      # What the program said before it ended, in the test's own output.
      tail -n 20 "$artefatos/run.log" >&2 2>/dev/null || true
      falha "scripts/run terminou antes da janela '$1' (build/artifacts: run.log)"
    fi
    sleep 0.1
  done
  falha "a janela '$1' não apareceu"
}
espera_sumir() {
  for _ in $(seq 900); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  falha "a janela '$1' não fechou"
}
tecla() { xdotool key --delay 80 "$@"; sleep 0.3; }
digita() { xdotool type --delay 50 "$1"; sleep 0.2; }
# Replaces the text of the focused field.
campo() { tecla ctrl+a; digita "$1"; tecla Return; }
# A code or operation typed in the product field and confirmed.
opera() { digita "$1"; tecla Return; sleep 1; }

# The main window's geometry: X Y WIDTH HEIGHT.
geometria() {
  local w
  w="$(xdotool search --onlyvisible --name '^Lumivendo-e [|]' | head -1)"
  eval "$(xdotool getwindowgeometry --shell "$w")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# A click at a point of the main window (from its top left corner): the screens are laid out in
# pixels, so a control's place does not move.
clica() {
  local X Y W H
  read -r X Y W H < <(geometria)
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep 0.5
}

# What the sale screen's total caption reads, by OCR of its panel on a screenshot ("TOTAL: 11,05").
total_na_tela() {
  local X Y W H
  read -r X Y W H < <(geometria)
  import -window root -crop "375x60+$((X + 640))+$((Y + 123))" +repage -colorspace Gray -resize 200% \
    "$trabalho/total.png" 2>/dev/null
  tesseract "$trabalho/total.png" - --psm 7 2>/dev/null | tr -s ' ' | sed 's/ *$//' | head -1
}

inicia() {
  LUMIVENDO_JA_CONSTRUIDO=1 "$checkout/scripts/run" >"$artefatos/run.log" 2>&1 &
  run=$!
  espera_janela '^Lumivendo-e [|]'
  programa="$(pgrep -P "$run" -x lumivendo-e || true)"
  [ -n "$programa" ] || falha "o programa não é filho de scripts/run"
  # The first login regenerates the local files; the operator then logs in.
  sleep 2
  opera "111*"
  if xdotool search --onlyvisible --name 'Arquivos' >/dev/null 2>&1; then
    tecla F12
    espera_janela 'Informação'
    tecla Return
    espera_sumir 'Arquivos'
  fi
  espera_janela 'Login'
}

# The supervisor's release asked by an operation: code 1, password 1234.
libera() {
  espera_janela 'Senha'
  digita 1
  tecla Return
  digita 1234
  tecla Return
}

# A question answered Yes (Enter).
confirma() {
  espera_janela 'Confirmação'
  tecla Return
  espera_sumir 'Confirmação'
}

abre_caixa() {
  opera "33*"
  confirma
  sleep 1
}

# F6 with a card line of the value given, through the demo TEF manager (its menu answered with the
# first option).
paga_cartao() {
  tecla F6
  espera_janela 'Financeiro'
  campo 3
  tecla Return
  campo "$1"
  campo "$1"
  tecla Return
  espera_janela 'OnExibeMenu'
  tecla Return
  espera_sumir 'Financeiro'
  sleep 2
}

# F6 with the rest in cash: the amount received given, or the one proposed; the document is issued.
paga_dinheiro() {
  tecla F6
  espera_janela 'Financeiro'
  campo 1
  tecla Return
  tecla Return
  if [ -n "${1:-}" ]; then campo "$1"; else tecla Return; fi
  tecla Return
  espera_sumir 'Financeiro'
  sleep 4
}

# The first customer of both terminals: an item by its code and one by its scale label (11,05 on
# screen), 5,00 by card through the demo TEF manager and the rest in cash, 10,00 received.
venda_cartao_e_dinheiro() {
  opera "1001"
  opera "2000010007453"
  tira_foto itens
  confere "total na tela" "$(total_na_tela)" "TOTAL: 11,05"
  paga_cartao "5,00"
  tira_foto cartao
  paga_dinheiro "10,00"
  tira_foto dinheiro
}

# That sale as the database holds it (the program has ended): the card line and the cash line with
# its change, the approved card, the items and quantities.
confere_venda_cartao_e_dinheiro() {
  local n="$1"
  confere "pagamentos da venda $n" "$(consulta "select list(FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_STATUS, ' ') from (select * from FINANCEIROSDA where SDA_NUMERO = $n order by FIN_NUMERO)")" "3:5.00:S 1:6.05:S"
  confere "troco da venda $n" "$(consulta "select sum(FIN_VALORTROCO) from FINANCEIROSDA where SDA_NUMERO = $n")" "3.95"
  confere "cartão da venda $n" "$(consulta "select count(*) || ':' || max(TEF_SITUACAO) from TEFSDA where SDA_NUMERO = $n")" "1:A"
  confere "itens da venda $n" "$(consulta "select list(PRO_CODIGO || ':' || ISA_QTDE, ' ') from (select * from ITENS_SDA where SDA_NUMERO = $n order by ISA_ITEM)")" "1001:1.0000 2000010:0.5000"
}

entra() {
  digita "$1"
  tecla Return
  digita "1234"
  tecla Return
  espera_sumir 'Login'
  sleep 2
}

# SIGTERM to scripts/run: the program ends as a logout does, nothing is left running and the
# database is free again.
termina() {
  kill -TERM "$run"
  local estado=0
  wait "$run" || estado=$?
  run=""
  [ "$estado" -eq 0 ] || falha "scripts/run terminou com $estado"
  if kill -0 "$programa" 2>/dev/null; then falha "o programa ficou rodando"; fi
  pgrep -f "sefaz-peer.*--port $LUMIVENDO_SEFAZ_PORTA" >/dev/null && falha "a SEFAZ de demonstração ficou rodando"
  return 0
}

# One value of the central database (the program has ended).
consulta() {
  printf 'set list on;\nselect cast((%s) as varchar(4000)) as V from rdb$database;\n' "$1" |
    isql-fb -q -user SYSDBA "$base/Banco/LUMIVENDO.FDB" 2>&1 | sed -n 's/^V  *//p' | head -1
}

confere() {
  if [ "$2" != "$3" ]; then
    falha "$1: esperado '$3', obtido '$2'"
  fi
  echo "ok: $1 = $2"
}
