#include "preview/connection_socket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

namespace brivane_cli {
namespace {

bool IsEnd(const sockaddr_storage& address, const std::string& text, int port) {
  if (address.ss_family == AF_INET) {
    sockaddr_in end;
    std::memcpy(&end, &address, sizeof end);
    in_addr wanted;
    return ntohs(end.sin_port) == port && inet_pton(AF_INET, text.c_str(), &wanted) == 1 &&
           wanted.s_addr == end.sin_addr.s_addr;
  }
  if (address.ss_family == AF_INET6) {
    sockaddr_in6 end;
    std::memcpy(&end, &address, sizeof end);
    in6_addr wanted;
    return ntohs(end.sin6_port) == port && inet_pton(AF_INET6, text.c_str(), &wanted) == 1 &&
           std::memcmp(&wanted, &end.sin6_addr, sizeof wanted) == 0;
  }
  return false;
}

bool HasEnds(int descriptor, const ConnectionEnds& ends) {
  sockaddr_storage local{};
  sockaddr_storage remote{};
  socklen_t localLength = sizeof local;
  socklen_t remoteLength = sizeof remote;
  // Any descriptor that is not a connected socket fails one of these.
  return getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
         getpeername(descriptor, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 &&
         IsEnd(local, ends.localAddress, ends.localPort) && IsEnd(remote, ends.remoteAddress, ends.remotePort);
}

}  // namespace

std::optional<int> FindConnectionSocket(const ConnectionEnds& ends) {
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return std::nullopt;
  std::optional<int> found;
  while (const dirent* entry = readdir(listing)) {
    char* end = nullptr;
    const long descriptor = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || descriptor == dirfd(listing)) continue;
    if (HasEnds(static_cast<int>(descriptor), ends)) {
      found = static_cast<int>(descriptor);
      break;
    }
  }
  closedir(listing);
  return found;
}

bool PeerHasLeft(int socket) {
  // POLLRDHUP is the client's FIN even behind bytes not read yet, which a
  // peek at the next byte cannot see; a reset raises POLLHUP or POLLERR.
  pollfd watched{socket, POLLRDHUP, 0};
  return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace brivane_cli
