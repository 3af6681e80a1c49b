// The value types and layout enumerations the NF-e model and writer use, brought into edoc::nfe.
#pragma once

#include "edoc/frame/dfConversao.h"
#include "edoc/nfe/dfConversaoNFe.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

using platform::rtl::Currency;
using platform::rtl::TDateTime;  // 0 = unset

using edoc::frame::TdfBandeiraCartao;
using edoc::frame::TdfConsumidorFinal;
using edoc::frame::TdfCRT;
using edoc::frame::TdfCSOSNIcms;
using edoc::frame::TdfCstCofins;
using edoc::frame::TdfCSTIcms;
using edoc::frame::TdfCstIpi;
using edoc::frame::TdfCstPis;
using edoc::frame::TdfDestinoOperacao;
using edoc::frame::TdfDeterminacaoBaseIcms;
using edoc::frame::TdfDeterminacaoBaseIcmsST;
using edoc::frame::TdfECFModRef;
using edoc::frame::TdfFormaPagamento;
using edoc::frame::TdfindIEDest;
using edoc::frame::TdfindIncentivo;
using edoc::frame::TdfIndicadorPagamento;
using edoc::frame::TdfIndicadorProcesso;
using edoc::frame::TdfIndicadorTotal;
using edoc::frame::TdfindISS;
using edoc::frame::TdfindISSRet;
using edoc::frame::TdfISSQNcSitTrib;
using edoc::frame::TdfMotivoDesoneracaoICMS;
using edoc::frame::TdfOrigemMercadoria;
using edoc::frame::TdfPresencaComprador;
using edoc::frame::TdfProcessoEmissao;
using edoc::frame::TdfRegTribISSQN;
using edoc::frame::TdfTagAssinatura;
using edoc::frame::TdfTipoAmbiente;
using edoc::frame::TdfTipoEmissao;
using edoc::frame::TdfTipoImpressao;
using edoc::frame::TdfTipoIntermedio;
using edoc::frame::TdfTipoNFe;
using edoc::frame::TdfTipoViaTransp;
using edoc::frame::TForcarGeracaoTag;
using edoc::frame::TIndSomaCOFINSST;
using edoc::frame::TIndSomaPISST;
using edoc::frame::TtpIntegra;

}  // namespace edoc::nfe
