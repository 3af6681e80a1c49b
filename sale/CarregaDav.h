// A DAV loaded into the sale screen: chosen from the list (F7), by its number (F7, "07*") or by the
// attendance card (F10), checked, and turned into the pending sale by the database's DAV block; "25*"
// lists the day's pending attendances.
#pragma once

#include <string>

namespace sale {

struct TFiltroDavs;

// The store condition of the DAV lists: the own store when preso; otherwise the store typed, else the
// own store (propriaSemDigitar) or none.
void CondicaoLojaDav(TFiltroDavs& filtro, const std::string& digitada, bool preso, bool propriaSemDigitar);
// The DAV list query into Tdmp.cdsPesqDavs; "Nenhum DAV a para ser impresso" when it finds nothing.
void ListaDavs(const TFiltroDavs& filtro);
// Mode "D" from the list, "N" the number asked, "R" the number given. The new sale becomes the sale
// in hand (tpsVenda); any refusal or failure leaves the screen free.
void CarregaDav(const std::string& modo, const std::string& numero = "");
// The entry points of the sale screen: each only while no sale is in progress, for a user holding
// right 202.
void actCarregarDAVExecute();
void CarregaDavPorNumero();
void actCarregarCartaoExecute();
void ConsultaAtendimentosPendentes();

}  // namespace sale
