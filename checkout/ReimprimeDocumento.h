// Bringing an issued fiscal document back on the sale screen: 03* re-prints the NFC-e or CF-e of the
// sale in hand from the XML kept on disk (a cancelled CF-e as its cancellation extract), 04* re-prints
// an XML file the operator picks, 09* asks the authority where the sale's NFC-e stands, and 12* consults
// an NFC-e file and, when the authority authorised it and it is the store's document of that sale,
// writes it into the sale row that should hold it.
#pragma once

namespace checkout {

void ReimprimeCupom();
void ReimprimeXML();
void ConsultaProtocoloNFCe();
void ConsultaNFCeXML();

}  // namespace checkout
