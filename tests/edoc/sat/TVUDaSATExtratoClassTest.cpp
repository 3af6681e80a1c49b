// The base of the CF-e extract: defaults, the link with the SAT component, the documents chosen, the
// QR content and the PDF folder.
#include "edoc/sat/TVUDaSATExtratoClass.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"

using edoc::sat::TCFe;
using edoc::sat::TCFeCanc;
using edoc::sat::TVUDaSAT;
using edoc::sat::TVUDaSATExtratoClass;
using edoc::sat::TVUDaSATExtratoLayOut;
namespace rtl = platform::rtl;

namespace {

// Exercises the extract's base class without any real printing: its defaults, its two-way link
// with a SAT component, the choice of documents and layout, the QR text and the PDF folder. The
// two small types here feed the link tests. This one is polymorphic but unrelated to the SAT
// component, so it must be turned down at run time, while a type deriving from both must be
// accepted through this base. Print calls are judged by the documents and layout the extract holds
// afterwards.
struct TOutroComponente {
  virtual ~TOutroComponente() = default;
};

// A SAT component known through another of its bases.
struct TSATComOutraBase : TOutroComponente, TVUDaSAT {};

}  // namespace

TEST(VUDaSATExtratoClass, DefaultsAfterConstruction) {
  TVUDaSATExtratoClass e;
  EXPECT_EQ(e.VUDaSAT(), nullptr);
  EXPECT_TRUE(e.ImprimeQRCode);
  EXPECT_TRUE(e.ImprimeMsgOlhoNoImposto);
  EXPECT_TRUE(e.ImprimeCPFNaoInformado);
  EXPECT_TRUE(e.PictureLogo.empty());
  EXPECT_EQ(e.Filtro, edoc::sat::TVUDaSATExtratoFiltro::fiNenhum);
  EXPECT_EQ(e.MsgAppQRCode,
            "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e "
            "PlayStore (Android)");
  EXPECT_TRUE(e.ImprimeEmUmaLinha);
  EXPECT_TRUE(e.ImprimeDescAcrescItem);
  EXPECT_FALSE(e.ImprimeCodigoEan);
  EXPECT_TRUE(e.ImprimeQRCodeLateral);
  EXPECT_TRUE(e.ImprimeLogoLateral);
  EXPECT_TRUE(e.FormularioContinuo());
  EXPECT_EQ(e.LayOut(), TVUDaSATExtratoLayOut::lCompleto);
  // Both document pointers stay null until a print call chooses them.
  EXPECT_EQ(e.CFe(), nullptr);
  EXPECT_EQ(e.CFeCanc(), nullptr);
}

TEST(VUDaSATExtratoClass, QRCodeContent) {
  // The emission time appears in the QR text as fourteen digits, here 20240315143005.
  const rtl::TDateTime emissao = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(14, 30, 5, 0);
  const std::string id = "35240311222333000181599000000010000012345678";
  struct Caso {
    rtl::Currency valor;
    const char* documento;
    const char* esperado;
  } casos[] = {
      {rtl::Currency::FromRaw(12345000), "12345678909", "|20240315143005|1234.50|12345678909|QRSIG"},
      {rtl::Currency::FromRaw(12345678910), " 12345678909 ", "|20240315143005|1234567.89|12345678909|QRSIG"},
      {rtl::Currency(10), "", "|20240315143005|10.00||QRSIG"},
      {rtl::Currency::FromRaw(55), "11222333000181", "|20240315143005|0.01|11222333000181|QRSIG"},
  };
  // The parts are joined with bars after the key. Raw values have four decimals and are written
  // with two: 12345678910 is 1234567.8910 and becomes 1234567.89, while 55 is 0.0055 and rounds up
  // to 0.01. Blanks around the document are trimmed, and an empty document leaves its place empty
  // between two bars.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    EXPECT_EQ(TVUDaSATExtratoClass::CalcularConteudoQRCode(id, emissao, c.valor, c.documento, "QRSIG"),
              id + c.esperado);
  }
}

TEST(VUDaSATExtratoClass, LinkCases) {
  struct Caso {
    const char* nome;
    std::function<void(TVUDaSATExtratoClass&)> acao;
    const char* mensagem;
  } casos[] = {
      {"extrato sem componente", [](TVUDaSATExtratoClass& e) { e.ImprimirExtrato(); },
       "Componente VUDaSAT não atribuído"},
      {"resumido sem componente", [](TVUDaSATExtratoClass& e) { e.ImprimirExtratoResumido(); },
       "Componente VUDaSAT não atribuído"},
      {"cancelamento sem componente", [](TVUDaSATExtratoClass& e) { e.ImprimirExtratoCancelamento(nullptr, nullptr); },
       "Componente VUDaSAT não atribuído"},
      {"cancelamento sem o CF-e de cancelamento",
       [](TVUDaSATExtratoClass& e) {
         // This document lives only inside the lambda. The missing component is reported before
         // the pointer is stored, as the null CFe() checked after the call confirms.
         TCFe cfe;
         e.ImprimirExtratoCancelamento(&cfe, nullptr);
       },
       "Componente VUDaSAT não atribuído"},
      {"componente de outro tipo",
       [](TVUDaSATExtratoClass& e) {
         TOutroComponente outro;
         e.SetVUDaSAT(&outro);
       },
       "VUDaSATExtrato.SAT deve ser do tipo TVUDaSAT"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TVUDaSATExtratoClass e;
    EXPECT_RAISES(c.acao(e), rtl::Exception, c.mensagem);
    EXPECT_EQ(e.VUDaSAT(), nullptr);
    EXPECT_EQ(e.CFe(), nullptr);
  }

  // Both ways, moved, repeated, and forgotten when either side goes.
  TVUDaSAT a, b;
  auto e = std::make_unique<TVUDaSATExtratoClass>();
  e->SetVUDaSAT(&a);
  EXPECT_EQ(a.Extrato(), e.get());
  // Linking the same pair again must not undo the link on either side.
  e->SetVUDaSAT(&a);
  EXPECT_EQ(a.Extrato(), e.get());
  // Moving to another component also clears the pointer the former one held.
  e->SetVUDaSAT(&b);
  EXPECT_EQ(a.Extrato(), nullptr);
  EXPECT_EQ(b.Extrato(), e.get());
  TVUDaSATExtratoClass outro;
  // Set from the component's side this time: a component has one extract, so the previous one
  // loses its link.
  b.SetExtrato(&outro);
  EXPECT_EQ(e->VUDaSAT(), nullptr);
  EXPECT_EQ(outro.VUDaSAT(), &b);
  // A component of the wrong kind leaves the link as it was.
  TOutroComponente estranho;
  EXPECT_THROW(outro.SetVUDaSAT(&estranho), rtl::Exception);
  EXPECT_EQ(outro.VUDaSAT(), &b);
  // Known through another base, a SAT component is one.
  TSATComOutraBase derivado;
  // The cast hands over the address of the first base, which is not where the TVUDaSAT part
  // begins, so the extract has to find that part from the object's run-time type.
  outro.SetVUDaSAT(static_cast<TOutroComponente*>(&derivado));
  EXPECT_EQ(outro.VUDaSAT(), static_cast<TVUDaSAT*>(&derivado));
  EXPECT_EQ(b.Extrato(), nullptr);
  // A null component removes the link on both sides.
  outro.SetVUDaSAT(static_cast<TOutroComponente*>(nullptr));
  EXPECT_EQ(derivado.Extrato(), nullptr);
  {
    // Destroyed at the end of this block while the extract lives on; its end must clear the
    // extract's pointer, which would otherwise dangle.
    TVUDaSAT curto;
    e->SetVUDaSAT(&curto);
  }
  EXPECT_EQ(e->VUDaSAT(), nullptr);
  a.SetExtrato(e.get());
  // The opposite order: the extract goes first and the component must forget it.
  e.reset();
  EXPECT_EQ(a.Extrato(), nullptr);
}

TEST(VUDaSATExtratoClass, DocumentsGivenOrTheSATComponentsOwn) {
  TVUDaSAT sat;
  TVUDaSATExtratoClass e;
  e.SetVUDaSAT(&sat);
  TCFe cfe;
  TCFeCanc canc;
  e.ImprimirExtrato(&cfe);
  EXPECT_EQ(e.CFe(), &cfe);
  EXPECT_EQ(e.LayOut(), TVUDaSATExtratoLayOut::lCompleto);
  // With no document given, the SAT component's own is used and replaces the pointer left by the
  // previous call.
  e.ImprimirExtratoResumido();
  EXPECT_EQ(e.CFe(), &sat.CFe());
  EXPECT_EQ(e.LayOut(), TVUDaSATExtratoLayOut::lResumido);
  // The two documents are chosen independently: the one given is kept, and only the null one is
  // taken from the component.
  e.ImprimirExtratoCancelamento(&cfe, nullptr);
  EXPECT_EQ(e.CFe(), &cfe);
  EXPECT_EQ(e.CFeCanc(), &sat.CFeCanc());
  EXPECT_EQ(e.LayOut(), TVUDaSATExtratoLayOut::lCancelamento);
  e.ImprimirExtratoCancelamento(nullptr, &canc);
  EXPECT_EQ(e.CFe(), &sat.CFe());
  EXPECT_EQ(e.CFeCanc(), &canc);
  // The SAT component prints through its extract with its own documents.
  sat.CFe().infCFe.ID = "35240311222333000181599000000010000012345678";
  sat.ImprimirExtrato();
  EXPECT_EQ(e.CFe(), &sat.CFe());
  EXPECT_EQ(e.LayOut(), TVUDaSATExtratoLayOut::lCompleto);
  // The cancellation document given two calls earlier must not linger; the component's own takes
  // its place.
  sat.ImprimirExtratoCancelamento();
  EXPECT_EQ(e.CFeCanc(), &sat.CFeCanc());
  EXPECT_EQ(e.LayOut(), TVUDaSATExtratoLayOut::lCancelamento);
}

TEST(VUDaSATExtratoClass, PDFFolderHasTheSATSubFolder) {
  TVUDaSATExtratoClass e;
  e.SetPathPDF("/tmp/extratos");
  EXPECT_EQ(e.PathPDF(), "/tmp/extratos/");
  // The switch changes what PathPDF() returns without the folder being set again.
  e.SetUsaSeparadorPathPDF(true);
  EXPECT_EQ(e.PathPDF(), "/tmp/extratos/SAT/");
  // The separator step itself returns the folder without a trailing slash, whereas PathPDF() ends
  // with one.
  EXPECT_EQ(e.AplicarSeparadorPathPDF("/tmp/a/"), "/tmp/a/SAT");
}
