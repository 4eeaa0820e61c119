/*
 * Acts as a scripted SOCKS 5 server: `start` hands each accepted socket to `handle`, which counts
 * the connection, copies the current behaviour and reserves a handshake slot, all under one lock.
 * `handshake` then reads the greeting, the optional username/password exchange and an IPv4 CONNECT
 * request, appending every byte read to the record and answering as the behaviour says. When the
 * handshake succeeds, `handle` connects to the requested address and `relay` copies bytes both
 * ways. A `setBehaviour` call only affects connections accepted after it.
 */
#include "tools/standin/Socks5StandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace standin {

namespace {

// Reads `length` bytes and appends them to the record.
bool take(int socket, std::size_t length, std::vector<uint8_t>& record) {
  // A zero length reads nothing. The record grows only after a full read, so a failed read leaves
  // it unchanged.
  std::vector<uint8_t> bytes(length);
  if (length > 0 && !readExactlyFrom(socket, bytes.data(), length)) {
    return false;
  }
  record.insert(record.end(), bytes.begin(), bytes.end());
  return true;
}

}  // namespace

bool Socks5StandIn::start(const std::string& address) {
  return listener_.start(address, [this](int socket) { handle(socket); });
}

void Socks5StandIn::setBehaviour(const Socks5Behaviour& behaviour) {
  std::lock_guard lock(mutex_);
  behaviour_ = behaviour;
}

std::vector<std::vector<uint8_t>> Socks5StandIn::handshakes() const {
  std::lock_guard lock(mutex_);
  return handshakes_;
}

int Socks5StandIn::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool Socks5StandIn::handshake(int socket, const Socks5Behaviour& behaviour,
                              std::vector<uint8_t>& record, std::string& host, uint16_t& port) {
  // The record is empty on entry, so record[1] is the greeting's method count. For example, 05 02
  // 00 02 reads two bytes and then two method bytes.
  if (!take(socket, 2, record) || !take(socket, record[1], record)) {
    return false;
  }
  const uint8_t methodReply[2] = {behaviour.version, behaviour.method};
  // The method reply is always sent before the checks, so the client receives a wrong version or
  // method 0xFF before the exchange ends.
  if (!writeAllTo(socket, methodReply, 2) || behaviour.method == 0xFF || behaviour.version != 5) {
    return false;
  }
  if (behaviour.method == 2) {
    // Reads the sub-negotiation version and the username length, so record.back() below is that
    // length. After the single-byte take it is the password length.
    if (!take(socket, 2, record)) {
      return false;
    }
    if (!take(socket, record.back(), record) || !take(socket, 1, record) ||
        !take(socket, record.back(), record)) {
      return false;
    }
    // A nonzero status is still sent, and then the exchange stops.
    const uint8_t authReply[2] = {1, behaviour.authStatus};
    if (!writeAllTo(socket, authReply, 2) || behaviour.authStatus != 0) {
      return false;
    }
  }
  // Request fields are indexed from here, so they land in the same place whether or not
  // authentication bytes came first.
  const std::size_t requestStart = record.size();
  if (!take(socket, 4, record)) {
    return false;
  }
  const uint8_t addressType = record[requestStart + 3];
  // Only address type 1 (IPv4) is read: four address bytes, then two port bytes.
  if (addressType != 1 || !take(socket, 6, record)) {
    return false;
  }
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, record.data() + requestStart + 4, text, sizeof(text));
  host = text;
  // The port is big-endian: bytes 0x1F 0x90 give 8080.
  port = static_cast<uint16_t>((record[requestStart + 8] << 8) | record[requestStart + 9]);

  std::vector<uint8_t> reply{5, behaviour.connectReply, 0, behaviour.boundAddressType};
  if (behaviour.shape == Socks5Behaviour::ReplyShape::kIPv6Bound) {
    reply[3] = 4;
    reply.insert(reply.end(), 16, 0);
    reply.back() = 1;
  } else {
    reply.insert(reply.end(), {127, 0, 0, 1});
  }
  // Fixed port bytes, which make the reply 10 bytes for IPv4 and 22 for IPv6.
  reply.insert(reply.end(), {0x04, 0x38});
  switch (behaviour.shape) {
    case Socks5Behaviour::ReplyShape::kOneWrite:
    case Socks5Behaviour::ReplyShape::kIPv6Bound:
      if (!writeAllTo(socket, reply.data(), reply.size())) {
        return false;
      }
      break;
    // Splits the reply after three bytes with a pause between, so the client receives it in two
    // reads.
    case Socks5Behaviour::ReplyShape::kTwoWrites:
      if (!writeAllTo(socket, reply.data(), 3)) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!writeAllTo(socket, reply.data() + 3, reply.size() - 3)) {
        return false;
      }
      break;
    case Socks5Behaviour::ReplyShape::kCutShort:
      // Six of the ten bytes are sent; returning false means no relay follows.
      writeAllTo(socket, reply.data(), 6);
      return false;
  }
  // A nonzero reply code is sent in full but ends the handshake before any relay.
  return behaviour.connectReply == 0;
}

void Socks5StandIn::relay(int client, int destination) {
  // The 100 ms poll timeout means a stopping listener is noticed within about that long.
  pollfd entries[2] = {{client, POLLIN, 0}, {destination, POLLIN, 0}};
  char buffer[16384];
  while (!listener_.stopping()) {
    if (poll(entries, 2, 100) < 0) {
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // Hang-up and error also lead to recv, which then returns 0 or -1 and ends the relay.
      if ((entries[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      const ssize_t received = recv(entries[i].fd, buffer, sizeof(buffer), 0);
      // Data read from one side goes to the other (index 1 - i).
      if (received <= 0 || !writeAllTo(entries[1 - i].fd, buffer, received)) {
        return;
      }
    }
  }
}

void Socks5StandIn::handle(int socket) {
  Socks5Behaviour behaviour;
  std::size_t index;
  {
    std::lock_guard lock(mutex_);
    ++connections_;
    behaviour = behaviour_;
    index = handshakes_.size();
    handshakes_.emplace_back();
  }
  if (behaviour.silent) {
    // The predicate never holds, so the client gets no bytes while the listener's wait lasts.
    listener_.waitFor([] { return false; });
    return;
  }
  std::vector<uint8_t> record;
  std::string host;
  uint16_t port = 0;
  const bool connected = handshake(socket, behaviour, record, host, port);
  {
    std::lock_guard lock(mutex_);
    // The bytes are stored even for a failed handshake, so a partial exchange stays visible.
    handshakes_[index] = record;
  }
  if (!connected) {
    return;
  }
  // `host` came from inet_ntop, so inet_pton turns it back into the same address.
  const int destination = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &target.sin_addr);
  if (destination >= 0 &&
      connect(destination, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0) {
    const int yes = 1;
    // Disables Nagle's delay so small relayed writes go out at once.
    setsockopt(destination, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    relay(socket, destination);
  }
  // Only the destination socket is closed here; `handle` does not close the client socket.
  if (destination >= 0) {
    close(destination);
  }
}

}  // namespace standin
