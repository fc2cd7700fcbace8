// The per-run secret every request to the preview must carry: without it,
// another program or a web page in the user's browser could drive the
// renders, even though the server listens on loopback only.
#pragma once

#include <string>
#include <string_view>

namespace brivane_cli {

// 32 random bytes from the system's generator, as 64 lowercase hex digits.
std::string NewAccessToken();

// Whether `given` is `token`, in a time that depends on the token's length
// alone, never on how much of `given` matches.
bool TokenMatches(std::string_view token, std::string_view given);

}  // namespace brivane_cli
