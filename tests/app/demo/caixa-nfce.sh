#!/usr/bin/env bash
# A cashier's day on the demo NFC-e terminal, typed into the real window: log in, open the till, an
# item by its code and one by its scale label (the total read on screen), a card line and then the
# rest in cash, the next customer's first scan opening the next sale, a click on "TOTAL:" saving that
# sale's NFC-e unsigned, that sale paid, a withdrawal (16*) released by the supervisor, the next item
# typed after it (the pointer off the window), that sale paid and cancelled with 02*, the demo
# customer's instalments settled with F5, the till listing (20*) saved from its preview, the till
# closed (44*) and SIGTERM to scripts/run. Then the database, the saved XML, the listing and the
# virtual paper say what happened.
#   caixa-nfce.sh CHECKOUT ARTIFACTS
source "$(dirname "$0")/comum.sh"

inicia
tira_foto login
entra 2
abre_caixa

# Card then cash: the NFC-e goes to the demo tax authority.
venda_cartao_e_dinheiro

# The next customer: the first scan opens a sale.
opera "1002"
sleep 1
tira_foto proxima-venda
confere "total na tela da próxima venda" "$(total_na_tela)" "TOTAL: 26,85"
# "TOTAL:" sits at the right of the entry panel, below the tabs.
touch "$trabalho/antes-do-total"
sleep 1
clica 704 156
sleep 2
# Kept now: the document issued later has the same key (its number is 2 as well) and replaces it.
salvo="$(find "$QUENRIVOSA_ROOT" -name '*.xml' -newer "$trabalho/antes-do-total" | head -1)"
[ -n "$salvo" ] || falha "o clique em TOTAL: não gravou XML"
cp "$salvo" "$artefatos/total.xml"
paga_dinheiro
tira_foto segunda-venda

# A withdrawal of 20,00: the supervisor releases it, the form waits on the value. The pointer rests
# off the window: the keys go where the program's focus is, wherever the mouse lies.
xdotool mousemove 0 0
opera "16*"
libera
espera_janela 'Fluxo de Caixa'
tecla Insert
digita "20,00"
tira_foto sangria
tecla alt+g
espera_janela 'Confirmação'
tecla Return
sleep 3
if xdotool search --onlyvisible --name 'Fluxo de Caixa' >/dev/null 2>&1; then tecla Escape; fi
espera_sumir 'Fluxo de Caixa'
tira_foto depois-sangria

# The next item goes to the product field the withdrawal screen gave back; that sale is paid in cash
# and then cancelled with 02*.
opera "1003"
tira_foto terceira-venda
paga_dinheiro
opera "02*"
libera
espera_janela 'Eventos: Cancelamento'
digita "Cliente desistiu da compra no caixa"
tecla Return
confirma
sleep 4
tira_foto cancelada

# F5: the demo customer's two instalments, both selected (F11), settled in cash from the observation.
tecla F5
espera_janela 'Consulta Financeira'
digita 3
tecla Return
sleep 1
tecla F11
tecla F6
espera_janela '^\[ Lumivendo-e \] \[ v7[.]1 \]$'
tecla F9
digita "Recebido no caixa"
tira_foto recebimento
tecla Return
espera_sumir '^\[ Lumivendo-e \] \[ v7[.]1 \]$'
sleep 2
if xdotool search --onlyvisible --name 'Consulta Financeira' >/dev/null 2>&1; then tecla Escape; fi
espera_sumir 'Consulta Financeira'

# 20*: the day's till listing in the preview, saved from there as PDF.
opera "20*"
libera
espera_janela '^\[ Listagem de Caixa \]'
tecla alt+o
espera_janela '^Listagem de Caixa - '
sleep 1
tira_foto listagem
tecla ctrl+s
espera_janela '^Salvar$'
campo "$trabalho/listagem.pdf"
espera_sumir '^Salvar$'
tecla Escape
espera_sumir '^Listagem de Caixa - '
if xdotool search --onlyvisible --name '^\[ Listagem de Caixa \]' >/dev/null 2>&1; then tecla alt+f; fi
espera_sumir '^\[ Listagem de Caixa \]'

# 44*: the till closed.
opera "44*"
confirma
sleep 1
tira_foto caixa-fechado

termina

confere "vendas" "$(consulta "select list(SIT_CODIGO || ':' || char_length(SDA_CHAVE), ' ') from (select * from SAIDAS_APOIO order by SDA_NUMERO)")" "2:44 2:44 3:44"
primeira="$(consulta "select min(SDA_NUMERO) from SAIDAS_APOIO")"
segunda="$(consulta "select min(SDA_NUMERO) from SAIDAS_APOIO where SDA_NUMERO > $primeira")"
terceira="$(consulta "select max(SDA_NUMERO) from SAIDAS_APOIO")"
confere_venda_cartao_e_dinheiro "$primeira"
confere "itens da segunda" "$(consulta "select list(PRO_CODIGO, ' ') from ITENS_SDA where SDA_NUMERO = $segunda")" "1002"
liquido="$(consulta "select cast(SDA_LIQUIDO as numeric(18,2)) from SAIDAS_APOIO where SDA_NUMERO = $segunda")"
confere "pagamento da segunda" "$(consulta "select list(FPG_CODIGO || ':' || FIN_VALORFPG, ' ') from FINANCEIROSDA where SDA_NUMERO = $segunda")" "1:$liquido"

confere "itens da terceira (depois da sangria)" "$(consulta "select list(PRO_CODIGO, ' ') from ITENS_SDA where SDA_NUMERO = $terceira")" "1003"
confere "cancelamento da terceira" "$(consulta "select CSD_CODIGO from SAIDAS_APOIO where SDA_NUMERO = $terceira")" "2"
confere "parcelas recebidas" "$(consulta "select list(REC_NUMERO || ':' || REC_SITUACAO, ' ') from (select * from CONTASRECEBER where REC_NUMERO in (1, 2) order by REC_NUMERO)")" "1:L 2:L"
confere "caixa fechado" "$(consulta "select iif(USU_DTFECH = current_date and USU_DTABERT = current_date, 'hoje', coalesce(cast(USU_DTFECH as varchar(10)), '-')) from USUARIOS where USU_CODIGO = 2")" "hoje"
confere "sangria" "$(consulta "select count(*) || ':' || max(CXA_VALORPAGO) || ':' || max(CXA_HISTORICO) from CAIXAS where CXA_TIPODOC = 'S' and CXA_TIPO = 'D'")" "1:20.00:SANGRIA"

# The click on "TOTAL:" saved the second sale's NFC-e, numbered with the sale, unsigned.
xml="$artefatos/total.xml"
grep -q "<nNF>$segunda</nNF>" "$xml" || falha "o XML de TOTAL: não é o da venda $segunda"
grep -q "<vNF>$liquido</vNF>" "$xml" || falha "o XML de TOTAL: não traz o total $liquido"
if grep -q "<Signature" "$xml"; then falha "o XML de TOTAL: está assinado"; fi
echo "ok: TOTAL: gravou $salvo"

# The virtual paper: two DANFEs and the card's vouchers.
papel="$base/Impressora/impressora.prn.txt"
[ -f "$papel" ] || falha "sem papel virtual"
cp "$papel" "$artefatos/papel.txt"
cp "$base/Impressora/impressora.prn.png" "$artefatos/papel.png" 2>/dev/null || true
# Each sale's DANFE once, the cancelled one's again with its cancellation.
qrs=""
for n in $primeira $segunda $terceira; do
  qrs="$qrs $(grep -c "^\[QRCODE\] .*p=$(consulta "select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = $n")|" "$papel")"
done
confere "DANFEs no papel" "${qrs# }" "1 1 2"
grep -q "COMPROVANTE DE PAGAMENTO - VIA CLIENTE" "$papel" || falha "sem a via do cliente do cartão"
grep -q "Cliente desistiu da compra no caixa" "$papel" || falha "sem o cancelamento no papel"
grep -q "Comprovante de Recebimento" "$papel" || falha "sem o comprovante do recebimento (F5)"

# The till listing saved from its preview.
[ -f "$trabalho/listagem.pdf" ] || falha "a listagem (20*) não foi gravada"
cp "$trabalho/listagem.pdf" "$artefatos/listagem.pdf"
listagem="$(pdftotext -layout "$trabalho/listagem.pdf" -)"
echo "$listagem" > "$artefatos/listagem.txt"
grep -q "USUARIO: 2-BEATRIZ" <<<"$listagem" || falha "a listagem não é a do caixa 2"
confere "cartão na listagem" "$(grep -A2 'CARTÃO DE CRÉDITO' <<<"$listagem" | grep 'SUB-TOTAL' | tr -s ' ')" "SUB-TOTAL: 5,00 0,00 5,00"
echo "demo: caixa NFC-e ok"
