// A SAT library that stops short: the first six commands only, each answering "|"-less text.
extern "C" {
const char* AssociarAssinatura(int, const char*, const char*, const char*) { return "incompleto"; }
const char* AtivarSAT(int, int, const char*, const char*, int) { return "incompleto"; }
const char* AtualizarSoftwareSAT(int, const char*) { return "incompleto"; }
const char* BloquearSAT(int, const char*) { return "incompleto"; }
const char* CancelarUltimaVenda(int, const char*, const char*, const char*) { return "incompleto"; }
const char* ComunicarCertificadoICPBRASIL(int, const char*, const char*) { return "incompleto"; }
}
