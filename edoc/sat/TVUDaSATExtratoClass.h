// The link between the SAT component and the component that prints its CF-e extract: the
// extract prints the SAT component's own CF-e and cancellation CF-e. The link is kept on both
// sides; when either goes, the other side forgets it.
#pragma once

namespace edoc::sat {

class TVUDaSAT;

class TVUDaSATExtratoClass {
 public:
  TVUDaSATExtratoClass() = default;
  // Clears the SAT component's link to this extract.
  virtual ~TVUDaSATExtratoClass();
  TVUDaSATExtratoClass(const TVUDaSATExtratoClass&) = delete;
  TVUDaSATExtratoClass& operator=(const TVUDaSATExtratoClass&) = delete;

  TVUDaSAT* VUDaSAT() const { return sat_; }
  // Links both ways (the SAT component's Extrato becomes this one); null unlinks both.
  void SetVUDaSAT(TVUDaSAT* v);

  // Print the linked component's CF-e (full or summary) or its cancellation.
  virtual void ImprimirExtrato() = 0;
  virtual void ImprimirExtratoResumido() = 0;
  virtual void ImprimirExtratoCancelamento() = 0;

 private:
  friend class TVUDaSAT;
  TVUDaSAT* sat_ = nullptr;
};

}  // namespace edoc::sat
