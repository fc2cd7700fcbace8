// Text from outside the program (file names, messages a decoder built from a
// file's bytes, the command line) made safe to put on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace brivane_cli {

// `text` with every character a terminal would act on, rather than show,
// written as an escape: \n, \r, \t, and \xNN for the other control bytes,
// DEL, the C1 controls (each of their two UTF-8 bytes) and every byte that is
// not part of well-formed UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included). The line and paragraph separators and the bidirectional
// embedding, override and isolate marks, which reorder or break what follows,
// become \u{XXXX}. Everything else is kept as it is, so a name such as
// "❄.png" reads as it should. Backslashes stay single: the result is for
// reading, not for parsing back, and Windows paths keep their look.
std::string PrintableText(std::string_view text);

}  // namespace brivane_cli
