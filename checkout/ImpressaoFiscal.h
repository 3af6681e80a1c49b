// Printing a fiscal document on the main screen: the printer prepared for the document's mode, then
// the renderer the component has linked (the NF-e component's DANFE, the SAT component's extract) or,
// when none is linked, the receipt printer's own, linked for that one print.
#pragma once

#include <functional>
#include <optional>

namespace edoc::sat {
class TVUDaSAT;
}

namespace checkout {

// Prepares the printer for mode 2 and runs imprime (a print through the NF-e component or its notes).
// A copy named for one party (true: the consumer's, false: the store's) is labelled so on a DANFE
// without protocol; otherwise the renderer's own setting holds. Raises the printer's and the
// renderer's errors; the component's link and the renderer's setting are as they were afterwards.
void ImprimeComDANFE(const std::function<void()>& imprime, std::optional<bool> viaConsumidor = std::nullopt);
// Prepares the printer for mode 1 and runs imprime on the devices module's SAT component (an extract
// of its CF-e or cancellation CF-e). Raises as above; the component's extract link is as it was.
void ImprimeComExtrato(const std::function<void(edoc::sat::TVUDaSAT& sat)>& imprime);

}  // namespace checkout
