#pragma once

#include <sys/socket.h>

#include "shared/vxcc/base/http/SocketIo.h"

// A SOCKS 5 client (RFC 1928, with the RFC 1929 sub-negotiation) standing in for the
// platform's connect and close of an HTTP connection while the SOCKS proxy is enabled.
// Its rules follow the SOCKS record of the server settings: they are rebuilt whenever
// the record's address, port or mask differ from those they were built from. Messages
// go to the standard error stream.

// Prepares the client; later calls return at once.
void csocks_init();

// Connects `socket` to `destination`: directly when no rule matches (127.0.0.1, IPv6,
// port 65535), otherwise through the SOCKS server with a CONNECT request. Every wait is
// bounded by `timeout`. Returns 0 on success, -1 on failure.
int csocks_connect(int socket, const sockaddr* destination, socklen_t length,
                   SocketTimeout timeout);

// Forgets the socket's handshake record and closes it; returns the result of close.
int csocks_close(int socket, SocketTimeout timeout);
