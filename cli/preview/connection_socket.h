// The socket a request came on, watched for its client leaving. The HTTP
// library gives a handler the connection's two ends but not its socket, so
// the socket is found among the process's open descriptors by those ends:
// while the handler runs its connection stays open, and no other open TCP
// socket has the same two ends.
#pragma once

#include <optional>
#include <string>

namespace brivane_cli {

struct ConnectionEnds {
  std::string localAddress;  // numeric, as the library gives it
  int localPort = -1;
  std::string remoteAddress;
  int remotePort = -1;
};

// The open socket with these two ends, if there is one (none where the
// process's descriptors cannot be listed).
std::optional<int> FindConnectionSocket(const ConnectionEnds& ends);

// Whether the client has closed or reset its end of `socket`, at once, and
// whatever it sent that is not read yet. A client that only stops sending
// counts as gone: an HTTP client waiting for its answer does not.
bool PeerHasLeft(int socket);

}  // namespace brivane_cli
