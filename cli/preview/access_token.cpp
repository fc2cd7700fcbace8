#include "preview/access_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "platform/cli_error.h"

namespace brivane_cli {

std::string NewAccessToken() {
  uint8_t bytes[32];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw CliError("cannot draw the preview's access token from the system's random generator");
    filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0xFu];
  }
  return token;
}

bool TokenMatches(std::string_view token, std::string_view given) {
  // Every byte of the token is compared (with a stand-in where `given` is
  // shorter), with no early exit, and a length difference joins the result.
  unsigned difference = token.size() == given.size() ? 0u : 1u;
  for (size_t i = 0; i < token.size(); ++i) {
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
    difference |= static_cast<unsigned char>(token[i]) ^ other;
  }
  return difference == 0;
}

}  // namespace brivane_cli
