#!/usr/bin/env bash
# A cashier's day on the demo NFC-e terminal, typed into the real window: log in, open the till, an
# item by its code and one by its scale label, a card line and then the rest in cash, the next
# customer's first scan opening the next sale, a click on "TOTAL:" saving that sale's NFC-e unsigned,
# that sale paid, a withdrawal (16*) released by the supervisor and SIGTERM to scripts/run. Then the database, the saved XML and
# the virtual paper say what happened.
#   caixa-nfce.sh CHECKOUT ARTIFACTS
source "$(dirname "$0")/comum.sh"

inicia
tira_foto login
entra 2
opera "33*"
espera_janela 'Confirmação'
tecla Return
espera_sumir 'Confirmação'
sleep 1

opera "1001"
opera "2000010007453"
tira_foto itens

# Card: 5,00 of the 11,05 through the demo TEF manager (its menu answered with the first option).
tecla F6
espera_janela 'Financeiro'
campo 3
tecla Return
campo "5,00"
campo "5,00"
tecla Return
espera_janela 'OnExibeMenu'
tecla Return
espera_sumir 'Financeiro'
sleep 2
tira_foto cartao

# The rest in cash, 10,00 received: the NFC-e goes to the demo tax authority.
tecla F6
espera_janela 'Financeiro'
campo 1
tecla Return
tecla Return
campo "10,00"
tecla Return
espera_sumir 'Financeiro'
sleep 4
tira_foto dinheiro

# The next customer: the first scan opens a sale.
opera "1002"
sleep 1
tira_foto proxima-venda
# "TOTAL:" sits at the right of the entry panel, below the tabs.
read -r X Y W H < <(geometria)
touch "$trabalho/antes-do-total"
sleep 1
xdotool mousemove $((X + W - 320)) $((Y + 86 + 26 + 44)) click 1
sleep 2
# Kept now: the document issued later has the same key (its number is 2 as well) and replaces it.
salvo="$(find "$QUENRIVOSA_ROOT" -name '*.xml' -newer "$trabalho/antes-do-total" | head -1)"
[ -n "$salvo" ] || falha "o clique em TOTAL: não gravou XML"
cp "$salvo" "$artefatos/total.xml"
tecla F6
espera_janela 'Financeiro'
campo 1
tecla Return
tecla Return
tecla Return
tecla Return
espera_sumir 'Financeiro'
sleep 4
tira_foto segunda-venda

# A withdrawal of 20,00: the supervisor releases it, the form waits on the value.
opera "16*"
espera_janela 'Senha'
digita 1
tecla Return
digita 1234
tecla Return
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

termina

confere "vendas emitidas" "$(consulta "select count(*) from SAIDAS_APOIO where SIT_CODIGO = 2 and char_length(SDA_CHAVE) = 44")" 2
primeira="$(consulta "select min(SDA_NUMERO) from SAIDAS_APOIO")"
segunda="$(consulta "select max(SDA_NUMERO) from SAIDAS_APOIO")"
confere "pagamentos da primeira" "$(consulta "select list(FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_STATUS, ' ') from (select * from FINANCEIROSDA where SDA_NUMERO = $primeira order by FIN_NUMERO)")" "3:5.00:S 1:6.05:S"
confere "troco da primeira" "$(consulta "select sum(FIN_VALORTROCO) from FINANCEIROSDA where SDA_NUMERO = $primeira")" "3.95"
confere "cartão da primeira" "$(consulta "select count(*) || ':' || max(TEF_SITUACAO) from TEFSDA where SDA_NUMERO = $primeira")" "1:A"
confere "itens da primeira" "$(consulta "select list(PRO_CODIGO || ':' || ISA_QTDE, ' ') from (select * from ITENS_SDA where SDA_NUMERO = $primeira order by ISA_ITEM)")" "1001:1.0000 2000010:0.5000"
confere "itens da segunda" "$(consulta "select list(PRO_CODIGO, ' ') from ITENS_SDA where SDA_NUMERO = $segunda")" "1002"
liquido="$(consulta "select cast(SDA_LIQUIDO as numeric(18,2)) from SAIDAS_APOIO where SDA_NUMERO = $segunda")"
confere "pagamento da segunda" "$(consulta "select list(FPG_CODIGO || ':' || FIN_VALORFPG, ' ') from FINANCEIROSDA where SDA_NUMERO = $segunda")" "1:$liquido"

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
confere "DANFEs no papel" "$(grep -c 'QRCODE' "$papel")" 2
grep -q "COMPROVANTE DE PAGAMENTO - VIA CLIENTE" "$papel" || falha "sem a via do cliente do cartão"
echo "demo: caixa NFC-e ok"
