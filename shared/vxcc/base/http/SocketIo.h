#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>

// Socket calls with a bound on every wait, shared by the HTTP connection and the SOCKS
// client. A silent peer must never hold one of the two request executors for ever.

using SocketTimeout = std::chrono::microseconds;

// Connects `socket` (switched to non-blocking here) and waits until the connection is
// made or `timeout` has passed. Returns 0 on success, else -1 with errno set
// (ETIMEDOUT when the wait ran out).
int connectWithTimeout(int socket, const sockaddr* address, socklen_t length,
                       SocketTimeout timeout);

// Sends all `length` bytes, continuing after partial sends and EINTR, without raising
// SIGPIPE. Returns the number of bytes sent: `length` on success, fewer when the socket
// failed (errno set) or took nothing for `timeout`.
std::size_t sendWithTimeout(int socket, const void* bytes, std::size_t length,
                            SocketTimeout timeout);

// Receives once, waiting up to `timeout` for data. Returns false on a time-out. Otherwise
// `count` holds the received byte count, 0 when the peer closed, or -1 on an error other
// than "no data yet" (errno set).
bool recvswrapNonblock(int socket, void* buffer, std::size_t size, int flags, long& count,
                       SocketTimeout timeout);

// Receives exactly `size` bytes over as many receives as needed within `timeout` each.
// Returns false on a time-out, an error or when the peer closed first.
bool receiveExactly(int socket, void* buffer, std::size_t size, SocketTimeout timeout);
