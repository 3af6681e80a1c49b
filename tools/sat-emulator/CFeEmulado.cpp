// Validation, completion and signature of the CF-e and its cancellation by the emulated device.
#include "tools/sat-emulator/CFeEmulado.h"

#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/rtl/Currency.h"
#include "tools/sat-emulator/RespostasSAT.h"
#include "tools/sat-emulator/XmlEmulador.h"

namespace satemulador {

namespace rtl = platform::rtl;
using rtl::Currency;

namespace {

// Turns the application's sale or cancellation XML into the signed document the device would
// return. EmitirVenda and CancelarVenda share one path: LerValidado parses and checks the input,
// ConferirVinculo checks who sent it, the parsed tree is completed in place, AssinarQRCode fills
// in its signature and Assinar signs infCFe last. That order is binding, because the QR signature
// is part of what Assinar digests and nothing in infCFe may change afterwards. A refusal is thrown
// as Recusa and comes back as a DocumentoEmitido with its code, while a std::runtime_error goes on
// to the caller.
constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// A refusal with a code of the official table.
struct Recusa {
  // Recusa does not derive from std::exception, so a handler for that type would miss it; the two
  // public operations catch it by name.
  int codigo;
  std::string detalhe;
};

// Empty text is not a number here. The comparison is on plain ASCII digits, independent of the
// locale.
bool SoDigitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The width is a minimum: 42 in 6 places gives "000042", but a longer number is not cut, so
// callers must keep theirs within the field.
std::string Zeros(long long n, int largura) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", largura, n);
  return buf;
}

// An absent optional field arrives as empty text and counts as zero. Text that does not parse
// refuses the whole document with 1999.
Currency Valor(const std::string& texto) {
  Currency c;
  if (texto.empty()) return c;
  if (!rtl::TryStrToCurr(texto, c, rtl::TFormatSettings::Invariant()))
    throw Recusa{1999, "valor inválido: " + texto};
  return c;
}

// This text goes into the XML and, for the total, into the data signed for the QR code, so a
// change of format changes what is signed.
std::string Dinheiro(Currency c) { return rtl::FormatCurr("0.00", c, rtl::TFormatSettings::Invariant()); }

// C++ division cuts towards zero, so the remainder has the sign of n, and half or more of d moves
// the result one step away from zero: -5 ÷ 2 gives -2, then -3. d must be positive.
__int128 Dividir(__int128 n, __int128 d, bool truncar) {
  __int128 q = n / d;
  const __int128 r = n % d;
  if (!truncar && 2 * (r < 0 ? -r : r) >= d) q += (n < 0) ? -1 : 1;
  return q;
}

// a × b ÷ divisor to 2 decimals, rounded half away from zero or truncated, exactly.
Currency Produto2(Currency a, Currency b, int64_t divisor = 1, bool truncar = false) {
  const __int128 p = static_cast<__int128>(a.Raw()) * b.Raw();  // 8 decimals
  // Raw values carry 4 decimals, so dividing by 1000000 leaves whole cents and × 100 returns to
  // raw form. 1.5 × 3.33 is 499500000, or 499.5 cents: 5.00 rounded, 4.99 truncated. A percentage
  // passes divisor 100.
  return Currency::FromRaw(static_cast<int64_t>(Dividir(p, static_cast<__int128>(1000000) * divisor, truncar)) * 100);
}

// The share of `parte` in `total` of `valor`, to 2 decimals.
Currency Rateio(Currency valor, Currency parte, Currency total) {
  // With nothing to share over, the share is zero instead of a division by zero.
  if (total.Raw() == 0) return Currency();
  const __int128 p = static_cast<__int128>(valor.Raw()) * parte.Raw();
  // Dividing by the raw total leaves 4 decimals and the extra 100 leaves cents: 1.00 shared to
  // 3.33 of 10.00 is 333000000 ÷ 10000000 = 33.3, so 0.33.
  return Currency::FromRaw(static_cast<int64_t>(Dividir(p, static_cast<__int128>(total.Raw()) * 100, false)) * 100);
}

// The variant element inside a tax group (ICMS00 inside ICMS, PISAliq inside PIS).
xmlNode* Variante(xmlNode* grupo) {
  if (grupo == nullptr) return nullptr;
  for (xmlNode* n = grupo->children; n != nullptr; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

// A null node gives an empty name, so callers can compare without a check; libxml2 names text
// nodes "text", so whitespace between elements does not match a tag looked for.
std::string Nome(xmlNode* n) { return n != nullptr ? reinterpret_cast<const char*>(n->name) : ""; }

// Unlinking moves n->children on to the next sibling, which is what ends the loop. Any pointer
// kept to a former child is dangling afterwards, so callers read what they need first.
void RemoverFilhos(xmlNode* n) {
  while (n->children != nullptr) {
    xmlNode* c = n->children;
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
}

// The whole text signed: the document with the device's signature of its infCFe after it.
std::string Assinar(xmlDoc* doc, xmlNode* infCFe, const std::string& id, const AssinadorSAT& assinador) {
  // The digest covers the canonical form of infCFe as it stands now, so ids, totals and the QR
  // signature must already be in the tree.
  const std::string digest = Base64(Sha256(xml::Canonico(doc, infCFe)));
  const std::string corpo = std::string("<CanonicalizationMethod Algorithm=\"") + kC14N +
                            "\"/><SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
                            "<Reference URI=\"#" + id +
                            "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                            "<Transform Algorithm=\"" + kC14N +
                            "\"/></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
                            "<DigestValue>" + digest + "</DigestValue></Reference>";
  // SignedInfo in its place inherits the signature's namespace, which its canonical form shows.
  std::string erro;
  xml::Documento info = xml::Ler(std::string("<SignedInfo xmlns=\"") + kDsig + "\">" + corpo + "</SignedInfo>", erro);
  if (!info) throw std::runtime_error("SignedInfo: " + erro);
  // The key signs SignedInfo, not infCFe itself; infCFe is protected through the digest inside it.
  const std::string valor = Base64(assinador.Assinar(xml::Canonico(info.get())));
  // The same corpo is used for the signed copy and for the one written out. Editing only one of
  // them would make the signature fail to verify.
  const std::string assinatura = std::string("<Signature xmlns=\"") + kDsig + "\"><SignedInfo>" + corpo +
                                 "</SignedInfo><SignatureValue>" + valor + "</SignatureValue><KeyInfo><X509Data>"
                                 "<X509Certificate>" + assinador.CertificadoBase64() +
                                 "</X509Certificate></X509Data></KeyInfo></Signature>";
  std::string texto = xml::Serializar(doc);
  const std::string fim = "</" + Nome(xmlDocGetRootElement(doc)) + ">";
  // The signature is inserted as text before the root's last closing tag, making it a sibling
  // after infCFe. The tree in doc stays unsigned.
  const std::size_t pos = texto.rfind(fim);
  if (pos == std::string::npos) throw std::runtime_error("documento sem o fim da raiz");
  texto.insert(pos, assinatura);
  return texto;
}

// The parsed document of the application, checked against the schema of its version.
xml::Documento LerValidado(std::string_view dados, const char* raiz, const char* esquema, const DadosSAT& sat,
                           int& versao) {
  std::string erro;
  xml::Documento doc = xml::Ler(dados, erro);
  if (!doc) throw Recusa{1999, "XML mal formado: " + erro};
  xmlNode* r = xmlDocGetRootElement(doc.get());
  xmlNode* inf = xml::Filho(r, "infCFe");
  if (Nome(r) != raiz || inf == nullptr) throw Recusa{1999, std::string("o documento não é um ") + raiz};
  // A sale names its input layout in versaoDadosEnt, a cancellation in versao.
  const std::string v = xml::Atributo(inf, std::string(raiz) == "CFe" ? "versaoDadosEnt" : "versao");
  // The cancellation of the application carries no version: the device's own layout holds.
  if (v == "0.07") versao = 7;
  else if (v == "0.08" || (v.empty() && std::string(raiz) == "CFeCanc")) versao = 8;
  else throw Recusa{1004, "versão " + v};
  // The version becomes part of the file name: layout 7 of a sale reads "emissao_cfe_0007.xsd".
  const std::string arquivo = sat.pastaSchemas + "/" + esquema + "_000" + std::to_string(versao) + ".xsd";
  // Later steps follow nodes such as pgto without a null check, so this has to run before any of
  // them.
  const std::string erros = xml::ErrosEsquema(doc.get(), arquivo);
  if (!erros.empty()) throw Recusa{1999, "esquema: " + erros};
  return doc;
}

// The software house, its signature and the emitter must be the ones associated.
void ConferirVinculo(xmlNode* ide, const std::string& cnpjEmitente, const DadosSAT& sat, int versao) {
  // The checks run in a fixed order and the first failure decides the code the application
  // receives.
  const std::string cnpjSH = xml::TextoFilho(ide, "CNPJ");
  if (!CNPJValido(cnpjSH)) throw Recusa{1224, "CNPJ da software house " + cnpjSH};
  if (xml::TextoFilho(ide, "signAC") != sat.signAC) throw Recusa{1455, "signAC não é a associada"};
  // The associated value is both CNPJs joined, software house first, so they are compared as one
  // string. Layout 8 has its own code for a mismatch; layout 7 shares that of signAC.
  if (cnpjSH + cnpjEmitente != sat.cnpjValue)
    throw Recusa{versao >= 8 ? 1540 : 1455, "CNPJs " + cnpjSH + cnpjEmitente + " não são os associados"};
}

// Working data of one det. The pointers belong to the parsed document and are valid only while it
// lives. base is the item before its part of the subtotal discount and surcharge; vItem is the
// value after it.
struct Item {
  xmlNode* det = nullptr;
  xmlNode* prod = nullptr;
  xmlNode* imposto = nullptr;
  Currency vProd, vDesc, vOutro, base, vRatDesc, vRatAcr, vItem;
  bool servico = false;
};

// Goods and services add up apart, the iss fields being for items with ISSQN. vCFe runs over both
// kinds and is the amount to be paid.
struct Totais {
  Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
  Currency issBC, vISS, issPIS, issCOFINS, issPISST, issCOFINSST;
  Currency vCFe;
};

// vPIS (or vCOFINS) of a PIS/COFINS variant, placed where the complete layout has it.
Currency ValorContribuicao(xmlNode* variante, const char* campoValor, const char* campoAliquota) {
  if (variante == nullptr) return Currency();
  const std::string vBC = xml::TextoFilho(variante, "vBC");
  const std::string qBC = xml::TextoFilho(variante, "qBCProd");
  Currency valor;
  xmlNode* apos = nullptr;
  if (!vBC.empty()) {
    // The rate multiplies as it is, unlike ICMS and ISSQN, whose rates are divided by 100: 100.00
    // at 0.0165 gives 1.65. The base is the one the application sent, not the item's vItem.
    valor = Produto2(Valor(vBC), Valor(xml::TextoFilho(variante, campoAliquota)));
    apos = xml::Filho(variante, campoAliquota);
  } else if (!qBC.empty()) {
    // Without a value base the tax is quantity times an amount per unit. With neither, nothing is
    // written and the result is zero.
    valor = Produto2(Valor(qBC), Valor(xml::TextoFilho(variante, "vAliqProd")));
    apos = xml::Filho(variante, "vAliqProd");
  } else {
    return Currency();
  }
  xml::InserirApos(variante, apos, campoValor, Dinheiro(valor));
  return valor;
}

// Item values and taxes; adds the device's fields to each det.
void CompletarItens(std::vector<Item>& itens, Currency descSubtot, Currency acresSubtot, Totais& t) {
  Currency baseTotal;
  // The full base is needed before the first share can be worked out, hence a pass of its own.
  for (Item& i : itens) baseTotal += i.base;
  Currency restoDesc = descSubtot;
  Currency restoAcres = acresSubtot;
  for (std::size_t k = 0; k < itens.size(); ++k) {
    Item& i = itens[k];
    const bool ultimo = k + 1 == itens.size();
    // The last item takes what is left, so the shares add up exactly to the discount: 1.00 over
    // three items of 10.00 gives 0.33, 0.33 and 0.34. A single item takes it all.
    i.vRatDesc = ultimo ? restoDesc : Rateio(descSubtot, i.base, baseTotal);
    i.vRatAcr = ultimo ? restoAcres : Rateio(acresSubtot, i.base, baseTotal);
    restoDesc -= i.vRatDesc;
    restoAcres -= i.vRatAcr;
    i.vItem = i.base - i.vRatDesc + i.vRatAcr;
    // A discount larger than the item can bear refuses the sale. Earlier items have already been
    // changed in the tree, which does not matter because the document is dropped.
    if (i.vItem < Currency()) throw Recusa{1998, "item " + std::to_string(k + 1) + " negativo"};

    xml::InserirApos(i.prod, xml::Filho(i.prod, "vUnCom"), "vProd", Dinheiro(i.vProd));
    xmlNode* vItem = xml::InserirApos(i.prod, xml::UltimoDe(i.prod, {"indRegra", "vDesc", "vOutro"}), "vItem",
                                      Dinheiro(i.vItem));
    // vItem now points at the vRatDesc node, so that vRatAcr lands after it; without a discount it
    // follows vItem directly.
    if (descSubtot > Currency()) vItem = xml::InserirApos(i.prod, vItem, "vRatDesc", Dinheiro(i.vRatDesc));
    if (acresSubtot > Currency()) xml::InserirApos(i.prod, vItem, "vRatAcr", Dinheiro(i.vRatAcr));

    Currency vPIS, vCOFINS, vPISST, vCOFINSST;
    xmlNode* icms = Variante(xml::Filho(i.imposto, "ICMS"));
    // Variants without pICMS carry no tax to work out and add nothing to the total.
    if (icms != nullptr && xml::Filho(icms, "pICMS") != nullptr) {
      const Currency vICMS = Produto2(i.vItem, Valor(xml::TextoFilho(icms, "pICMS")), 100);
      xml::InserirApos(icms, xml::Filho(icms, "pICMS"), "vICMS", Dinheiro(vICMS));
      t.vICMS += vICMS;
    }
    vPIS = ValorContribuicao(Variante(xml::Filho(i.imposto, "PIS")), "vPIS", "pPIS");
    vPISST = ValorContribuicao(xml::Filho(i.imposto, "PISST"), "vPIS", "pPIS");
    vCOFINS = ValorContribuicao(Variante(xml::Filho(i.imposto, "COFINS")), "vCOFINS", "pCOFINS");
    vCOFINSST = ValorContribuicao(xml::Filho(i.imposto, "COFINSST"), "vCOFINS", "pCOFINS");
    if (xmlNode* iss = xml::Filho(i.imposto, "ISSQN")) {
      // ISSQN is charged on the item after its shares, less the deduction: 100.00 less 20.00 at
      // 5.00 gives a vBC of 80.00 and 4.00 of tax.
      const Currency vBC = i.vItem - Valor(xml::TextoFilho(iss, "vDeducISSQN"));
      const Currency vISSQN = Produto2(vBC, Valor(xml::TextoFilho(iss, "vAliq")), 100);
      xml::InserirApos(iss, xml::Filho(iss, "vDeducISSQN"), "vBC", Dinheiro(vBC));
      xml::InserirApos(iss, xml::Filho(iss, "vAliq"), "vISSQN", Dinheiro(vISSQN));
      t.issBC += vBC;
      t.vISS += vISSQN;
      // PIS and COFINS of a service go to the service totals, and its vProd, vDesc and vOutro are
      // not added to ICMSTot.
      t.issPIS += vPIS;
      t.issCOFINS += vCOFINS;
      t.issPISST += vPISST;
      t.issCOFINSST += vCOFINSST;
    } else {
      t.vProd += i.vProd;
      t.vDesc += i.vDesc;
      t.vOutro += i.vOutro;
      t.vPIS += vPIS;
      t.vCOFINS += vCOFINS;
      t.vPISST += vPISST;
      t.vCOFINSST += vCOFINSST;
    }
    t.vCFe += i.vItem;
  }
}

void EscreverTotais(xmlNode* total, const Totais& t, bool servicos) {
  // A null position puts the element first, ahead of any DescAcrEntr the application sent.
  xmlNode* icmsTot = xml::InserirApos(total, nullptr, "ICMSTot", "");
  xml::Acrescentar(icmsTot, "vICMS", Dinheiro(t.vICMS));
  xml::Acrescentar(icmsTot, "vProd", Dinheiro(t.vProd));
  xml::Acrescentar(icmsTot, "vDesc", Dinheiro(t.vDesc));
  xml::Acrescentar(icmsTot, "vPIS", Dinheiro(t.vPIS));
  xml::Acrescentar(icmsTot, "vCOFINS", Dinheiro(t.vCOFINS));
  xml::Acrescentar(icmsTot, "vPISST", Dinheiro(t.vPISST));
  xml::Acrescentar(icmsTot, "vCOFINSST", Dinheiro(t.vCOFINSST));
  xml::Acrescentar(icmsTot, "vOutro", Dinheiro(t.vOutro));
  xmlNode* vCFe = xml::InserirApos(total, icmsTot, "vCFe", Dinheiro(t.vCFe));
  // ISSQNtot is written only when at least one item is a service.
  if (!servicos) return;
  xmlNode* issTot = xml::InserirApos(total, vCFe, "ISSQNtot", "");
  xml::Acrescentar(issTot, "vBC", Dinheiro(t.issBC));
  xml::Acrescentar(issTot, "vISS", Dinheiro(t.vISS));
  xml::Acrescentar(issTot, "vPIS", Dinheiro(t.issPIS));
  xml::Acrescentar(issTot, "vCOFINS", Dinheiro(t.issCOFINS));
  xml::Acrescentar(issTot, "vPISST", Dinheiro(t.issPISST));
  xml::Acrescentar(issTot, "vCOFINSST", Dinheiro(t.issCOFINSST));
}

struct Identificacao {
  std::string chave, cNF, nCFe, dEmi, hEmi, cDV;
};

Identificacao NovaIdentificacao(const DadosSAT& sat, const std::string& cnpjEmitente, int nCFe, rtl::TDateTime agora) {
  Identificacao id;
  const std::string sorteio = BytesAleatorios(4);
  uint32_t codigo = 0;
  // Four random bytes are folded into one 32-bit number and cut to its last six digits, so 4000123
  // gives "000123".
  for (char c : sorteio) codigo = codigo << 8 | static_cast<unsigned char>(c);
  id.cNF = Zeros(codigo % 1000000, 6);
  id.nCFe = Zeros(nCFe, 6);
  id.dEmi = rtl::FormatDateTime("yyyymmdd", agora);
  id.hEmi = rtl::FormatDateTime("hhnnss", agora);
  // The parts make 43 digits: 2 + 4 + 14 + 2 + 9 + 6 + 6. The same agora gives the year and month
  // here and the dates in id, so they cannot disagree.
  const std::string chave43 = Zeros(sat.cUF, 2) + rtl::FormatDateTime("yymm", agora) + cnpjEmitente + "59" +
                              Zeros(sat.nserieSAT, 9) + id.nCFe + id.cNF;
  id.cDV = std::to_string(DigitoChave(chave43));
  id.chave = chave43 + id.cDV;
  return id;
}

// ide as the device writes it; assinaturaQRCODE is filled once the values it signs are known.
xmlNode* EscreverIde(xmlNode* ide, const DadosSAT& sat, const Identificacao& id, bool venda) {
  // These three are the application's own and must be copied out before RemoverFilhos frees the
  // nodes.
  const std::string cnpj = xml::TextoFilho(ide, "CNPJ");
  const std::string signAC = xml::TextoFilho(ide, "signAC");
  const std::string caixa = xml::TextoFilho(ide, "numeroCaixa");
  RemoverFilhos(ide);
  xml::Acrescentar(ide, "cUF", Zeros(sat.cUF, 2));
  xml::Acrescentar(ide, "cNF", id.cNF);
  xml::Acrescentar(ide, "mod", "59");
  xml::Acrescentar(ide, "nserieSAT", Zeros(sat.nserieSAT, 9));
  xml::Acrescentar(ide, "nCFe", id.nCFe);
  xml::Acrescentar(ide, "dEmi", id.dEmi);
  xml::Acrescentar(ide, "hEmi", id.hEmi);
  xml::Acrescentar(ide, "cDV", id.cDV);
  if (venda) xml::Acrescentar(ide, "tpAmb", std::to_string(sat.tpAmb));
  xml::Acrescentar(ide, "CNPJ", cnpj);
  xml::Acrescentar(ide, "signAC", signAC);
  // Created empty to hold its place before numeroCaixa; the returned node lets AssinarQRCode fill
  // it later.
  xmlNode* qr = xml::Acrescentar(ide, "assinaturaQRCODE");
  xml::Acrescentar(ide, "numeroCaixa", caixa);
  return qr;
}

void EscreverEmitente(xmlNode* emit, xmlNode* apos, const DadosSAT& sat) {
  // Each insertion follows the node made before it, which keeps the sequence xNome, xFant,
  // enderEmit right after apos. In a sale, the IE already there stays behind them.
  xmlNode* nome = xml::InserirApos(emit, apos, "xNome", sat.xNome);
  xmlNode* fant = xml::InserirApos(emit, nome, "xFant", sat.xFant);
  xmlNode* ender = xml::InserirApos(emit, fant, "enderEmit", "");
  xml::Acrescentar(ender, "xLgr", sat.xLgr);
  xml::Acrescentar(ender, "nro", sat.nro);
  xml::Acrescentar(ender, "xBairro", sat.xBairro);
  xml::Acrescentar(ender, "xMun", sat.xMun);
  xml::Acrescentar(ender, "CEP", sat.CEP);
}

void AtributosInfCFe(xmlNode* inf, const std::vector<std::pair<const char*, std::string>>& atributos) {
  while (inf->properties != nullptr) xmlRemoveProp(inf->properties);
  for (const auto& [nome, valor] : atributos)
    xmlNewProp(inf, reinterpret_cast<const xmlChar*>(nome), reinterpret_cast<const xmlChar*>(valor.c_str()));
}

std::string DocumentoComprador(xmlNode* dest) {
  // CNPJ comes before CPF; with neither, the text is empty and adds nothing to the signed QR data.
  const std::string cnpj = xml::TextoFilho(dest, "CNPJ");
  return cnpj.empty() ? xml::TextoFilho(dest, "CPF") : cnpj;
}

// What assinaturaQRCODE signs: key, emission, total and the buyer's document, concatenated.
void AssinarQRCode(xmlNode* qr, DocumentoEmitido& d, const AssinadorSAT& assinador) {
  // The pieces are joined with no separator, so their order and format are part of the contract. d
  // must have all four set before this call.
  d.assinaturaQRCODE = Base64(assinador.Assinar(d.chave + d.timestamp + d.vCFe + d.cpfCnpj));
  xmlNodeSetContent(qr, reinterpret_cast<const xmlChar*>(d.assinaturaQRCODE.c_str()));
}

DocumentoEmitido Recusado(const Recusa& r) {
  DocumentoEmitido d;
  d.erro = r.codigo;
  d.detalhe = r.detalhe;
  return d;
}

}  // namespace

int DigitoChave(std::string_view chave43) {
  int soma = 0;
  int peso = 2;
  // Weights run from the right, 2 to 9 and then 2 again. A sum leaving 5 gives digit 6; remainders
  // 0 and 1 would give 11 and 10, which become 0. The input must hold digits only.
  for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int dv = 11 - soma % 11;
  return dv >= 10 ? 0 : dv;
}

bool CNPJValido(std::string_view cnpj) {
  // The size test comes first so that cnpj[0] exists. One digit repeated fourteen times is turned
  // down as well.
  if (cnpj.size() != 14 || !SoDigitos(cnpj) || cnpj.find_first_not_of(cnpj[0]) == std::string_view::npos) return false;
  auto digito = [&cnpj](int n) {
    static const int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    // Both check digits share one table: the first, over 12 digits, starts at its second weight,
    // and the second, over 13, at its first. A remainder of 3 gives digit 8.
    for (int i = 0; i < n; ++i) soma += (cnpj[i] - '0') * pesos[13 - n + i];
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return digito(12) == cnpj[12] - '0' && digito(13) == cnpj[13] - '0';
}

DocumentoEmitido EmitirVenda(std::string_view dadosVenda, const DadosSAT& sat, int nCFe, rtl::TDateTime agora,
                             const AssinadorSAT& assinador) {
  try {
    int versao = 0;
    xml::Documento doc = LerValidado(dadosVenda, "CFe", "emissao_cfe", sat, versao);
    xmlNode* inf = xml::Filho(xmlDocGetRootElement(doc.get()), "infCFe");
    xmlNode* ide = xml::Filho(inf, "ide");
    xmlNode* emit = xml::Filho(inf, "emit");
    xmlNode* dest = xml::Filho(inf, "dest");
    xmlNode* total = xml::Filho(inf, "total");
    xmlNode* pgto = xml::Filho(inf, "pgto");

    const std::string cnpjEmitente = xml::TextoFilho(emit, "CNPJ");
    if (!CNPJValido(cnpjEmitente)) throw Recusa{1207, "CNPJ do emitente " + cnpjEmitente};
    if (cnpjEmitente != sat.cnpjContribuinte) throw Recusa{1203, "emitente " + cnpjEmitente};
    if (xml::TextoFilho(emit, "IE").empty()) throw Recusa{1229, "IE do emitente"};
    ConferirVinculo(ide, cnpjEmitente, sat, versao);

    std::vector<Item> itens;
    bool servicos = false;
    for (xmlNode* n = inf->children; n != nullptr; n = n->next) {
      if (Nome(n) != "det") continue;
      Item i;
      i.det = n;
      i.prod = xml::Filho(n, "prod");
      i.imposto = xml::Filho(n, "imposto");
      // Items must be numbered 1, 2, 3 in document order; a gap, a repeat or a swap is refused.
      if (xml::Atributo(n, "nItem") != std::to_string(itens.size() + 1))
        throw Recusa{1019, "item " + xml::Atributo(n, "nItem")};
      // indRegra "T" cuts the product to cents instead of rounding it, for this item's vProd only.
      const bool truncar = xml::TextoFilho(i.prod, "indRegra") == "T";
      i.vProd = Produto2(Valor(xml::TextoFilho(i.prod, "qCom")), Valor(xml::TextoFilho(i.prod, "vUnCom")), 1, truncar);
      i.vDesc = Valor(xml::TextoFilho(i.prod, "vDesc"));
      i.vOutro = Valor(xml::TextoFilho(i.prod, "vOutro"));
      i.base = i.vProd - i.vDesc + i.vOutro;
      i.servico = xml::Filho(i.imposto, "ISSQN") != nullptr;
      servicos = servicos || i.servico;
      itens.push_back(i);
    }
    xmlNode* descAcr = xml::Filho(total, "DescAcrEntr");
    const Currency descSubtot = Valor(xml::TextoFilho(descAcr, "vDescSubtot"));
    const Currency acresSubtot = Valor(xml::TextoFilho(descAcr, "vAcresSubtot"));
    Totais t;
    CompletarItens(itens, descSubtot, acresSubtot, t);
    EscreverTotais(total, t, servicos);

    Currency pago;
    for (xmlNode* mp = pgto->children; mp != nullptr; mp = mp->next)
      if (Nome(mp) == "MP") pago += Valor(xml::TextoFilho(mp, "vMP"));
    // Payments may exceed the total but not fall short: 50.00 paid for 47.30 leaves a vTroco of
    // 2.70.
    if (pago < t.vCFe) throw Recusa{1408, "pago " + Dinheiro(pago) + " de " + Dinheiro(t.vCFe)};
    xml::Acrescentar(pgto, "vTroco", Dinheiro(pago - t.vCFe));

    const Identificacao id = NovaIdentificacao(sat, cnpjEmitente, nCFe, agora);
    xmlNode* qr = EscreverIde(ide, sat, id, true);
    EscreverEmitente(emit, xml::Filho(emit, "CNPJ"), sat);
    // The regime the device knows from its activation: Simples Nacional when the items say so.
    const bool simples = dadosVenda.find("<CSOSN>") != std::string_view::npos;
    xml::InserirApos(emit, xml::UltimoDe(emit, {"IE", "IM"}), "cRegTrib", simples ? "1" : "3");
    const std::string versaoTexto = versao == 7 ? "0.07" : "0.08";
    // The Id set here must equal the one passed to Assinar, whose Reference points to it.
    AtributosInfCFe(inf, {{"Id", "CFe" + id.chave},
                          {"versao", versaoTexto},
                          {"versaoDadosEnt", versaoTexto},
                          {"versaoSB", "010000"}});

    DocumentoEmitido d;
    d.chave = id.chave;
    d.timestamp = id.dEmi + id.hEmi;
    d.vCFe = Dinheiro(t.vCFe);
    d.cpfCnpj = DocumentoComprador(dest);
    // The QR code is signed first because its text lies inside infCFe, which Assinar digests next.
    AssinarQRCode(qr, d, assinador);
    d.xml = Assinar(doc.get(), inf, "CFe" + id.chave, assinador);
    return d;
  } catch (const Recusa& r) {
    return Recusado(r);
  }
}

DocumentoEmitido CancelarVenda(std::string_view dadosCancelamento, std::string_view xmlVenda,
                               const std::string& chaveVenda, const DadosSAT& sat, int nCFe, rtl::TDateTime agora,
                               const AssinadorSAT& assinador) {
  try {
    int versao = 0;
    xml::Documento doc = LerValidado(dadosCancelamento, "CFeCanc", "cancelamento", sat, versao);
    xmlNode* inf = xml::Filho(xmlDocGetRootElement(doc.get()), "infCFe");
    // Only the sale whose key the caller supplies can be cancelled; chCanc carries that key with
    // the "CFe" prefix.
    if (xml::Atributo(inf, "chCanc") != "CFe" + chaveVenda)
      throw Recusa{1999, "chave " + xml::Atributo(inf, "chCanc") + " não é a da última venda"};

    std::string erro;
    xml::Documento venda = xml::Ler(xmlVenda, erro);
    // An unreadable stored sale is not the application's mistake, so it is raised as a
    // runtime_error instead of a refusal code.
    if (!venda) throw std::runtime_error("venda guardada ilegível: " + erro);
    xmlNode* vInf = xml::Filho(xmlDocGetRootElement(venda.get()), "infCFe");
    xmlNode* vIde = xml::Filho(vInf, "ide");
    xmlNode* vEmit = xml::Filho(vInf, "emit");
    // The emitter is taken from the stored sale, not from the request, and then checked against
    // the association.
    const std::string cnpjEmitente = xml::TextoFilho(vEmit, "CNPJ");

    xmlNode* ide = xml::Filho(inf, "ide");
    ConferirVinculo(ide, cnpjEmitente, sat, versao);
    const std::string versaoVenda = xml::Atributo(vInf, "versao");

    // The cancellation gets a key, number and time of its own; those of the sale remain in chCanc
    // and in the dEmi and hEmi placed before ide.
    const Identificacao id = NovaIdentificacao(sat, cnpjEmitente, nCFe, agora);
    xmlNode* qr = EscreverIde(ide, sat, id, false);
    // The emission of the cancelled sale, before ide.
    xmlNode* hEmi = xml::InserirApos(inf, nullptr, "dEmi", xml::TextoFilho(vIde, "dEmi"));
    // The variable hEmi holds the dEmi node just inserted, so the hour follows the date.
    xml::InserirApos(inf, hEmi, "hEmi", xml::TextoFilho(vIde, "hEmi"));

    xmlNode* emit = xml::Filho(inf, "emit");
    RemoverFilhos(emit);
    xml::Acrescentar(emit, "CNPJ", cnpjEmitente);
    EscreverEmitente(emit, xml::Filho(emit, "CNPJ"), sat);
    xml::Acrescentar(emit, "IE", xml::TextoFilho(vEmit, "IE"));
    if (!xml::TextoFilho(vEmit, "IM").empty()) xml::Acrescentar(emit, "IM", xml::TextoFilho(vEmit, "IM"));

    xmlNode* vDest = xml::Filho(vInf, "dest");
    xmlNode* dest = xml::Filho(inf, "dest");
    RemoverFilhos(dest);
    const std::string comprador = DocumentoComprador(vDest);
    // The length tells the two documents apart: 14 digits is a CNPJ, otherwise a CPF. A sale
    // without a buyer leaves dest empty.
    if (!comprador.empty()) xml::Acrescentar(dest, comprador.size() == 14 ? "CNPJ" : "CPF", comprador);

    xmlNode* vTotal = xml::Filho(vInf, "total");
    xmlNode* total = xml::Filho(inf, "total");
    RemoverFilhos(total);
    // Copied as text, so the cancellation shows and signs the very amount written in the sale.
    const std::string vCFe = xml::TextoFilho(vTotal, "vCFe");
    xml::Acrescentar(total, "vCFe", vCFe);

    // The version written is that of the sale being cancelled, with 0.08 when it has none,
    // whatever layout validated the request.
    AtributosInfCFe(inf, {{"Id", "CFe" + id.chave},
                          {"chCanc", "CFe" + chaveVenda},
                          {"versao", versaoVenda.empty() ? std::string("0.08") : versaoVenda}});

    DocumentoEmitido d;
    d.chave = id.chave;
    d.timestamp = id.dEmi + id.hEmi;
    d.vCFe = vCFe;
    d.cpfCnpj = comprador;
    AssinarQRCode(qr, d, assinador);
    d.xml = Assinar(doc.get(), inf, "CFe" + id.chave, assinador);
    return d;
  } catch (const Recusa& r) {
    return Recusado(r);
  }
}

}  // namespace satemulador
