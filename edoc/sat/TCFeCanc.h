// The cancellation CF-e held in memory: it names the key of the coupon being cancelled, goes to
// the SAT or MF-e in its application form and comes back completed and signed by the device; the
// cancellation extract is printed from it. Its groups are classes of their own, named like the
// sale's. Money is 4-decimal Currency; texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TOwnedCollection.h"
#include "edoc/frame/TSignature.h"
#include "edoc/sat/CFeDocumento.h"
#include "platform/rtl/Currency.h"

namespace edoc::sat::cfecanc {

using platform::rtl::Currency;

struct TInfCFe : TDataHoraEmissao {
  double versao = 0;   // layout of the cancelled coupon
  std::string ID;      // the cancellation's own key, without the "CFe" prefix
  std::string chCanc;  // key of the cancelled CF-e with its "CFe" prefix

  void Clear() { *this = TInfCFe{}; }
  friend bool operator==(const TInfCFe&, const TInfCFe&) = default;
};

// No environment, unlike the sale's.
struct Tide : TIdentificacaoCFe {
  friend bool operator==(const Tide&, const Tide&) = default;
};

struct TenderEmit {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  std::string xMun;
  int CEP = 0;
  friend bool operator==(const TenderEmit&, const TenderEmit&) = default;
};

struct TEmit {
  std::string CNPJ;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IM;

  void Clear() { *this = TEmit{}; }
  friend bool operator==(const TEmit&, const TEmit&) = default;
};

struct TDest {
  std::string CNPJCPF;
  void Clear() { *this = TDest{}; }
  friend bool operator==(const TDest&, const TDest&) = default;
};

struct TTotal {
  Currency vCFe;
  void Clear() { *this = TTotal{}; }
  friend bool operator==(const TTotal&, const TTotal&) = default;
};

struct TobsFiscoCollectionItem {
  std::string xCampo;
  std::string xTexto;
  friend bool operator==(const TobsFiscoCollectionItem&, const TobsFiscoCollectionItem&) = default;
};
using TobsFiscoCollection = frame::TOwnedCollection<TobsFiscoCollectionItem>;

struct TInfAdic {
  TobsFiscoCollection obsFisco;
  void Clear() { obsFisco.Clear(); }
  friend bool operator==(const TInfAdic&, const TInfAdic&) = default;
};

class TCFeCanc : public TDocumentoCFe {
 public:
  TCFeCanc();
  ~TCFeCanc() override;

  // Copies every group, the signature values, XMLOriginal, NomeArquivo and the options.
  void Assign(const TCFeCanc& origem);
  // infCFe, the fixed part of ide and the emitter, then ClearSessao.
  void Clear();
  // XMLOriginal, NomeArquivo, the per-document part of ide, buyer, total, observations and the
  // signature.
  void ClearSessao();

  TInfCFe infCFe;
  Tide ide;
  TEmit Emit;
  TDest Dest;
  TTotal Total;
  TInfAdic InfAdic;
  frame::TSignature signature;

 protected:
  std::string Escrever(bool ApenasTagsAplicacao) override;
  void Ler(const std::string& texto) override;
};

}  // namespace edoc::sat::cfecanc

namespace edoc::sat {
using cfecanc::TCFeCanc;
}  // namespace edoc::sat
