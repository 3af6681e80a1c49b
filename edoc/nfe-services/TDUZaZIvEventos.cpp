// Events and voidings of the NF-e component: the event lot sent with the documents' data filled
// in, the cancellation of the loaded documents, the correction letters, and the voiding of number
// ranges through the web-service holder.
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeEventosWebServices.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::ApenasDigitos;
using frame::TdfTpEvento;

bool TDUZaZIv::EnviarEvento(int64_t lote) {
  const int quantidade = EventoNFe().Evento.Count();
  if (quantidade <= 0) {
    GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    return false;
  }
  if (quantidade > 20) {
    GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                   std::to_string(quantidade));
    return false;
  }
  TNFeEnvEvento& envio = WebServices().EnvEvento();
  envio.idLote = lote;

  for (auto& item : EventoNFe().Evento) {
    TInfEvento& ev = item.InfEvento;
    // Zero counts as not filled in. The number ends up in the event's Id, so it has to be settled
    // before the lot is written.
    if (ev.nSeqEvento == 0) ev.nSeqEvento = 1;
    ev.tpAmb = Configuracoes().WebServices().Ambiente();
    // Without loaded documents there is nothing to fill in from, so the event goes out with the
    // key, author and protocol the caller gave.
    if (NotasFiscais().Count() == 0) continue;

    const std::string chave = ApenasDigitos(ev.chNFe);
    NotaFiscal* nota = nullptr;
    if (chave.empty()) {
      // An event without a key belongs to the first loaded document, even when several are loaded.
      nota = NotasFiscais().Items(0);
    } else {
      for (int i = 0; i < NotasFiscais().Count() && !nota; ++i)
        if (NotasFiscais().Items(i)->NumID() == chave) nota = NotasFiscais().Items(i);
      if (!nota) {
        GerarException("Não existe NFe com a chave [" + chave + "] carregada");
        return false;
      }
    }
    // Only blank fields are filled from the document; an author or protocol set by the caller is
    // kept.
    if (rtl::Trim(ev.CNPJ).empty()) ev.CNPJ = nota->NFe().Emit.CNPJCPF;
    // Must come before the protocol lookup below, which consults by this key.
    if (chave.empty()) ev.chNFe = nota->NumID();
    // The protocol of a cancellation is looked for in three places: the event itself, then the
    // loaded document, and only then a consultation of the authority.
    if (ev.tpEvento == TdfTpEvento::teCancelamento && rtl::Trim(ev.detEvento.nProt).empty()) {
      ev.detEvento.nProt = nota->NFe().procNFe.nProt;
      if (rtl::Trim(ev.detEvento.nProt).empty()) {
        TNFeConsulta& consulta = WebServices().Consulta();
        consulta.SetNFeChave(ev.chNFe);
        if (!consulta.Executar()) {
          GerarException(consulta.Msg());
          return false;
        }
        ev.detEvento.nProt = consulta.Protocolo();
      }
    }
  }

  const bool resultado = envio.Executar();
  if (!resultado) GerarException(envio.Msg());
  return resultado;
}

// Consults and cancels the documents one at a time, stopping at the first failure. If the second
// of 3 fails, the first has already been cancelled and the third has not been tried, so false does
// not mean that nothing was sent.
bool TDUZaZIv::Cancelamento(const std::string& justificativa, int64_t lote) {
  if (NotasFiscais().Count() <= 0) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    return false;
  }
  for (int i = 0; i < NotasFiscais().Count(); ++i) {
    NotaFiscal& nota = *NotasFiscais().Items(i);
    TNFeConsulta& consulta = WebServices().Consulta();
    consulta.SetNFeChave(nota.NumID());
    if (!consulta.Executar()) {
      GerarException(consulta.Msg());
      return false;
    }
    // The lot is rebuilt with a single event per document. Events the caller had put there are
    // lost, and after the loop only the last document's event remains.
    EventoNFe().Evento.Clear();
    TInfEvento& ev = EventoNFe().Evento.New()->InfEvento;
    ev.CNPJ = nota.NFe().Emit.CNPJCPF;
    int cOrgao = 0;
    // The key begins with the state code: a key starting with 35 gives 35, which also selects the
    // time zone of the event. Text that is not a number gives 0.
    if (!rtl::TryStrToInt(consulta.NFeChave().substr(0, 2), cOrgao)) cOrgao = 0;
    ev.SetcOrgao(cOrgao);
    ev.dhEvento = frame::HoraDaUF(frame::CodigoUFToUF(cOrgao), Relogio().Now(),
                                  &Configuracoes().WebServices().TimeZoneConf());
    ev.tpEvento = TdfTpEvento::teCancelamento;
    ev.chNFe = consulta.NFeChave();
    ev.detEvento.nProt = consulta.Protocolo();
    ev.detEvento.xJust = justificativa;
    bool ok = false;
    // EnviarEvento reports its own failures through GerarException, which may throw. The exception
    // is swallowed here so that the reason chosen below is the one raised.
    try {
      ok = EnviarEvento(lote);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      // The authority's reason for the lot or, inside a processed lot, for the event.
      const TNFeEnvEvento& envio = WebServices().EnvEvento();
      std::string motivo = envio.EventoRetorno().xMotivo;
      // With status 128 a filled Msg replaces the event's reason; with another status Msg is used
      // only when that reason is empty.
      if (envio.cStat() == 128 && !envio.Msg().empty()) motivo = envio.Msg();
      if (motivo.empty()) motivo = envio.Msg();
      GerarException(motivo);
      return false;
    }
  }
  return true;
}

bool TDUZaZIv::EnviarCartaCorrecao(int64_t lote) {
  // The component's event lot is replaced by copies of the prepared letters, leaving CartaCorrecao
  // untouched. With no letters the lot stays empty and EnviarEvento refuses it.
  EventoNFe().Evento.Clear();
  for (const auto& item : CartaCorrecao().CCe.Evento) {
    const TInfEvento& de = item.InfEvento;
    TInfEvento& ev = EventoNFe().Evento.New()->InfEvento;
    ev.id = de.id;
    ev.SetcOrgao(de.cOrgao());
    // EnviarEvento overwrites this with the configured environment before sending.
    ev.tpAmb = de.tpAmb;
    ev.CNPJ = de.CNPJ;
    ev.chNFe = de.chNFe;
    ev.dhEvento = de.dhEvento;
    ev.nSeqEvento = de.nSeqEvento;
    ev.versaoEvento = de.versaoEvento;
    ev.detEvento.versao = de.detEvento.versao;
    ev.detEvento.descEvento = de.detEvento.descEvento;
    // Going through the setter turns an empty condition of use into the fixed text.
    ev.detEvento.SetxCondUso(de.detEvento.xCondUso());
    ev.detEvento.xCorrecao = de.detEvento.xCorrecao;
    ev.tpEvento = TdfTpEvento::teCCe;
  }
  return EnviarEvento(lote);
}

bool TDUZaZIv::Inutilizar(const std::string& CNPJ, const std::string& justificativa, int ano, int serie,
                          int numeroInicial, int numeroFinal) {
  return WebServices().Inutiliza(CNPJ, justificativa, ano, Configuracoes().Geral().ModeloDFCodigo(), serie,
                                 numeroInicial, numeroFinal);
}

bool TWebServices::Inutiliza(const std::string& CNPJ, const std::string& justificativa, int ano, int modelo, int serie,
                             int numeroInicial, int numeroFinal) {
  const std::string digitos = ApenasDigitos(CNPJ);
  // An invalid document is thrown directly instead of passing through GerarException, so no
  // handler of the component can turn it into a false result.
  if (!frame::ValidarCNPJOuCPF(digitos)) throw nfe::EDUZaZIvException("CNPJ: " + digitos + ", inválido.");
  TNFeInutilizacao& inut = Inutilizacao();
  // The service object is reused between calls, so what the previous voiding left is cleared
  // before the new range is set.
  inut.Clear();
  inut.CNPJ = digitos;
  inut.Modelo = modelo;
  inut.Serie = serie;
  inut.Ano = ano;
  inut.NumeroInicial = numeroInicial;
  inut.NumeroFinal = numeroFinal;
  inut.SetJustificativa(justificativa);
  // A refused justification stops here even when the log handler marked the error handled.
  if (inut.Justificativa() != rtl::Trim(justificativa)) return false;
  if (!inut.Executar()) {
    dono_.GerarException(inut.Msg());
    return false;
  }
  return true;
}

TNFeEnvEvento& TWebServices::EnvEvento() {
  // Built on the component's own event lot, so the events placed in EventoNFe() are the ones this
  // service works with.
  if (!envEvento_) envEvento_ = std::make_unique<TNFeEnvEvento>(dono_, dono_.EventoNFe());
  return *envEvento_;
}

TNFeInutilizacao& TWebServices::Inutilizacao() {
  if (!inutilizacao_) inutilizacao_ = std::make_unique<TNFeInutilizacao>(dono_);
  return *inutilizacao_;
}

}  // namespace edoc::nfe_services
