// Where host and unit meet: $VELMORA_DUNIT_SOCKET when set, else dunit.sock in
// a directory only the user can enter ($XDG_RUNTIME_DIR/velmora, else
// /tmp/velmora-<uid>).
#ifndef DUNIT_DUNITSOCKETPLACE_H
#define DUNIT_DUNITSOCKETPLACE_H

#include <string>

namespace dunit {

struct SocketPlace {
  std::string path;       // the socket
  std::string directory;  // the user-only directory to check; empty for an explicit path
};

SocketPlace DefaultSocketPlace();

// The directory exists (created 0700 when create is set and it does not), is a
// directory and no link, is owned by this user, and gives no one else access
// (a wider mode of our own directory is narrowed to 0700). False with the reason
// otherwise, for example when another user owns it.
bool SecureSocketDirectory(const std::string& directory, bool create, std::string* error);

// The user id of the process at the other end of a connected Unix socket; false
// when the system cannot tell.
bool PeerUserId(int fd, unsigned* uid);

}  // namespace dunit

#endif
