#!/usr/bin/env bash
# The demo terminal set to "SAT", typed into the real window: the supervisor types the activation code
# and the software house's signature on the configuration tab, starts the device's component, activates
# the emulated device and associates the signature from the "Ativações" menu; the cashier logs in, opens
# the till, rings up an item by its code and one by its scale label and pays a card line and the rest
# in cash; the CF-e goes to the emulated device. Then the database, the device's state and the extract
# on the virtual paper say what happened.
#   caixa-sat.sh CHECKOUT ARTIFACTS
source "$(dirname "$0")/comum.sh"

# The demo store made as scripts/run makes it, its terminal then set to SAT.
"$checkout/scripts/demo-store" >"$artefatos/demo-store.log" 2>&1 || falha "scripts/demo-store falhou"
sed -i 's/^EMISSOR=NFCE/EMISSOR=SAT/' "$base/exec/Endereco.ini"
grep -q '^EMISSOR=SAT' "$base/exec/Endereco.ini" || falha "o terminal não ficou SAT"
estado="${LUMIVENDO_SAT_EMULADOR:-$base/SATEmulador}/estado"

inicia
entra 1
# The configuration tab, its SAT page: the activation code, the signature, "Salvar", "Inicializar".
clica 84 98
tira_foto config-sat
clica 243 238
digita "Demo@123456"
clica 243 547
xdotool type --delay 2 "$(printf 'D%.0s' $(seq 340))EMO="
clica 510 569
clica 625 569
sleep 1
# The "Métodos" page: "Ativações", "Ativação", "Ativar SAT"; then "Associar Assinatura".
clica 518 124
clica 71 159
tecla Down
tecla Right
tecla Return
sleep 2
clica 71 159
tecla Down
tecla Right
tecla Down Down
tecla Return
sleep 2
tira_foto ativado
[ -f "$estado" ] || falha "o SAT emulado não guardou estado"
grep -q '^cnpj=11222333000181$' "$estado" || falha "o SAT não foi ativado para o CNPJ da loja"
grep -q '^signAC=' "$estado" || falha "a assinatura não foi associada"

# The cashier's sale on the "Itens" tab.
clica 25 98
opera "111*"
espera_janela 'Login'
entra 2
abre_caixa
# Card then cash: the CF-e goes to the emulated device.
venda_cartao_e_dinheiro
# The next customer's first scan opens the next sale.
opera "1002"
tira_foto proxima-venda
confere "total na tela da próxima venda" "$(total_na_tela)" "TOTAL: 26,85"

termina

venda="$(consulta "select min(SDA_NUMERO) from SAIDAS_APOIO")"
chave="$(consulta "select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = $venda")"
confere "venda emitida" "$(consulta "select SIT_CODIGO || ':' || char_length(SDA_CHAVE) from SAIDAS_APOIO where SDA_NUMERO = $venda")" "2:44"
confere_venda_cartao_e_dinheiro "$venda"
confere "próxima venda" "$(consulta "select list(PRO_CODIGO, ' ') from ITENS_SDA where SDA_NUMERO > $venda")" "1002"
# The device holds that CF-e as its last.
confere "último CF-e do SAT" "$(sed -n 's/^ultimoDocumento=//p' "$estado")" "$chave"

# The extract and the card voucher on the virtual paper; the extract's QR code begins with the key.
papel="$base/Impressora/impressora.prn"
[ -f "$papel.txt" ] || falha "sem papel virtual"
cp "$papel.txt" "$artefatos/papel.txt"
cp "$papel.png" "$artefatos/papel.png" 2>/dev/null || true
grep -q "CUPOM FISCAL ELETRÔNICO - SAT" "$papel.txt" || falha "sem o extrato do CF-e"
grep -q "COMPROVANTE DE PAGAMENTO - VIA CLIENTE" "$papel.txt" || falha "sem a via do cliente do cartão"
qr="$(zbarimg --raw -q "$papel.png" 2>/dev/null || true)"
grep -q "^$chave|" <<<"$qr" || falha "o QR do extrato não traz a chave $chave (lido: $qr)"
echo "demo: caixa SAT ok"
