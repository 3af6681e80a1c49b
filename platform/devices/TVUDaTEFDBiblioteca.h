// The functions a TEF manager library exports, as the TEF component loads and calls it (dlopen,
// in process, on the caller's thread). Records are the exchange's text ("FFF-SSS = value" lines
// ending with "999-999 = 0", UTF-8; see TVUDaTEFDArquivo.h). While a transaction runs, the library
// asks its host for what it cannot do itself through the TTEFHost functions.
//
//   void* TEFCriar(void)                                  a handle; TEFDestruir frees it
//   int TEFIniciar(h, configuracao)                       1 started; 0 with TEFUltimoErro
//     configuracao: "NAME=value" lines (the manager's settings, ArqRoteiro and ArqDiario among them)
//   int TEFTransacao(h, requisicao, host)                 1: the response in TEFUltimaResposta;
//                                                         0: none (TEFUltimoErro says why)
//   int TEFFinalizar(h, finalizacao, nsu, rede, confirma) CNF (confirma 1) or NCN; 0 with TEFUltimoErro
//   const char* TEFUltimaResposta(h), TEFUltimoErro(h)    valid until the next call on h
#pragma once

extern "C" {

struct TTEFHost {
  void* contexto;
  // A waiting phase, about every 100 ms, with the whole seconds left; 1 interrupts it.
  int (*Aguarda)(void* contexto, const char* fase, int segundosRestantes);
  void (*Mensagem)(void* contexto, const char* texto);
  // The chosen option (from 0), -1 cancels; *voltar 1 asks for the previous step. padrao is what the
  // manager's own screen would pick.
  int (*Menu)(void* contexto, const char* titulo, const char* const* opcoes, int quantidade, int padrao, int* voltar);
  // 1 typed (valor, a buffer of tamanho bytes holding the current value, takes it), 0 cancelled.
  int (*Campo)(void* contexto, const char* titulo, int minimo, int maximo, const char* tipo, char* valor, int tamanho,
               int* voltar);
  // Empty data: the QR code is gone.
  void (*QRCode)(void* contexto, const char* dados);
};

using TEFCriarFn = void* (*)();
using TEFDestruirFn = void (*)(void* h);
using TEFIniciarFn = int (*)(void* h, const char* configuracao);
using TEFTransacaoFn = int (*)(void* h, const char* requisicao, const TTEFHost* host);
using TEFFinalizarFn = int (*)(void* h, const char* finalizacao, const char* nsu, const char* rede, int confirma);
using TEFTextoFn = const char* (*)(void* h);
}
