// SHA-256 through Windows' own cryptography (BCrypt), for builds without
// OpenSSL.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "platform/cli_error.h"
#include "platform/sha256.h"

namespace brivane_cli {
namespace {

constexpr size_t kDigestBytes = 32;

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    throw CliError("SHA-256 digest failed: the system has no SHA-256 provider");
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // BCryptHashData takes at most a ULONG at a time.
  size_t at = 0;
  while (ok && at < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - at, std::numeric_limits<ULONG>::max());
    ok = Succeeded(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + at),
                                  static_cast<ULONG>(chunk), 0));
    at += chunk;
  }
  std::array<uint8_t, kDigestBytes> digest{};
  ok = ok && Succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) throw CliError("SHA-256 digest failed");

  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const uint8_t byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 15]);
  }
  return hex;
}

}  // namespace brivane_cli
