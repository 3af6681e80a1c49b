// "06*": the reversal of a withdrawal or supply, the current row of the till search. Only a movement
// of the logged user's open till (that user's, of the till's opening day) is reversed, after a
// supervisor's release of right 166 and the operator's confirmation; the audit line, the receivables
// procedure and the deletion commit together or not at all.
#pragma once

namespace till {

void EstornaCaixa();

}  // namespace till
