// The NFC-e numbering of a store, each operation after a supervisor's release of right 204: 23* voids
// a range of numbers at the tax authority, 78* shows the store's number generator
// ("GEN_NUMERONFCE" + store code) without advancing it, 79* restarts it. Store codes and numbers are
// whole numbers before anything reaches the database or the authority; generator names and the
// restart statement are built from those integers only.
#pragma once

#include <string>

namespace checkout {

// Audit lines (G_LOGS) of the numbering: a range voided, a generator restarted.
inline constexpr int kLogInutilizacaoNFCe = 4;
inline constexpr int kLogSequenciaNFCe = 5;

// The generator of a store's NFC-e numbers; a negative code raises (it names no store).
std::string GeradorNFCe(int loja);

// The first number of first..last of an NFC-e of the store (of the series; 0: any series) that was
// issued: authorised or kept, cancelled at the authority or denied; 0 when there is none.
long long NFCeEmitidaNaFaixa(int loja, int serie, long long primeiro, long long ultimo);

// 23*: store, year, model, series, first and last number and a justification of 15 characters at
// least, asked in that order. A range above itself or holding an issued NFC-e of that store and
// series is refused before anything is sent. Once voided: the pending sales cancelled with a number of
// the range get CSD_CODIGO 5 and the audit line is written. A value that is not a whole number raises
// the conversion error, and so do the authority's refusals and transport failures.
void InutilizaNFCe();
// 78*.
void ListaSequenciaNFCe();
// 79*: no issued NFC-e of the store may hold the number after the restart or a later one.
void DefineSequenciaNFCe();

}  // namespace checkout
