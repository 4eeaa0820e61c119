/*
 * Routes an outgoing TCP connect either straight to its destination or through a SOCKS 5 server,
 * following a rule table built from the SOCKS record of the server settings. csocks_connect first
 * refreshes the rules and looks up the IPv4 destination, all under the client mutex. When a rule
 * matches, it connects to the proxy and then runs the method negotiation, the optional user and
 * password exchange and a CONNECT request. These network exchanges run outside the lock and use
 * copies of the credentials. A proxied socket is recorded in the client's socket map. csocks_close
 * removes that record and, for a recorded socket, waits a bounded time before closing.
 */
#include "shared/vxcc/base/http/SocksClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/http/ServerSettings.h"

namespace {

constexpr uint8_t kSocksVersion = 5;
constexpr uint16_t kDefaultSocksPort = 1080;
// Rules are spread over this many buckets by bucketOf; a lookup scans only one bucket.
constexpr std::size_t kBucketCount = 512;
constexpr std::size_t kMaxCredentialLength = 255;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodUserPassword = 2;
constexpr int kStreamClass = 0;

struct SocksRule {
  uint8_t version = kSocksVersion;
  in_addr destination{};
  uint16_t destinationPort = 0;  // network order, 0: any
  in_addr destinationMask{};
  in_addr proxyAddress{};
  uint16_t proxyPort = 0;  // network order
  int socketClass = kStreamClass;
  int ruleSet = 0;
};

// Presence in Client::sockets marks a socket already connected to the proxy, so a later
// csocks_connect on it skips that connect and only repeats the handshake.
struct SocksSocket {
  uint16_t destinationPort = 0;
  in_addr destination{};
};

// The settings the rules were built from; a change of any of them rebuilds the rules.
struct RuleSource {
  std::string mask;
  std::string address;
  int port = 0;
  friend bool operator==(const RuleSource&, const RuleSource&) = default;
};

// One shared state; the mutex guards every other member.
struct Client {
  std::mutex mutex;
  bool ready = false;
  std::optional<RuleSource> builtFrom;
  std::array<std::vector<SocksRule>, kBucketCount> buckets;
  int ruleCount = 0;
  std::unordered_map<int, SocksSocket> sockets;
  std::string user;
  std::string password;
};

// Namespace-scope rather than function-static: it must outlive the request manager,
// whose workers may still be closing connections while statics are destroyed at exit.
Client clientState;

Client& client() {
  return clientState;
}

// Rules are stored under port 0, so only a lookup for port 65535 lands elsewhere and finds none.
// For example, set 1 and port 0 give (1+1)^0 = bucket 2, while set 1 and port 65535 give 2^1 =
// bucket 3, which is empty. Set 0 maps to bucket 1, or to bucket 0 for port 65535.
std::size_t bucketOf(int ruleSet, uint16_t networkPort) {
  const unsigned highPort = ntohs(networkPort) == 65535 ? 1u : 0u;
  return ((static_cast<unsigned>(ruleSet) + 1u) ^ highPort) % kBucketCount;
}

bool prependRule(Client& c, const RuleSource& source, int ruleSet) {
  SocksRule rule;
  rule.ruleSet = ruleSet;
  // An all-zero destination matches any address in findRule, so the mask only has to parse.
  inet_pton(AF_INET, "0.0.0.0", &rule.destination);
  const std::string mask = source.mask;
  if (inet_pton(AF_INET, mask.c_str(), &rule.destinationMask) != 1) {
    fprintf(stderr, "ERROR - bad MASK: %s\n", mask.c_str());
    return false;
  }
  if (inet_pton(AF_INET, source.address.c_str(), &rule.proxyAddress) != 1) {
    fprintf(stderr, "ERROR - bad PROXY IP: %s\n", source.address.c_str());
    return false;
  }
  rule.proxyPort = htons(static_cast<uint16_t>(source.port));
  // The new rule goes in front, so it is scanned before older rules of the same bucket.
  auto& bucket = c.buckets[bucketOf(ruleSet, 0)];
  bucket.insert(bucket.begin(), rule);
  ++c.ruleCount;
  return true;
}

// Under the client mutex.
void refreshRules(Client& c) {
  // The credentials are copied on every call, even when the rules stay as they are.
  const VXConnectionProxy record = ServerSettings::getSocksProxy();
  const RuleSource source{record.mask, record.host, record.port};
  if (record.authenticate) {
    c.user = record.user;
    c.password = record.password;
  } else {
    c.user.clear();
    c.password.clear();
  }
  if (c.builtFrom == source) {
    return;
  }
  // builtFrom is recorded before the build, so a record that fails to parse is not parsed again
  // until the settings change. Until then the table stays empty and every connect goes direct.
  c.builtFrom = source;
  for (auto& bucket : c.buckets) {
    bucket.clear();
  }
  c.ruleCount = 0;
  // Sets 1 and 0 are built from the same source; csocks_connect looks up only set 1. When either
  // build fails, both are emptied together.
  if (!prependRule(c, source, 1) || !prependRule(c, source, 0)) {
    for (auto& bucket : c.buckets) {
      bucket.clear();
    }
    c.ruleCount = 0;
  }
}

// Under the client mutex.
const SocksRule* findRule(const Client& c, const in_addr& destination, uint16_t networkPort,
                          int ruleSet) {
  // An empty table sends every destination direct.
  if (c.ruleCount == 0) {
    return nullptr;
  }
  // Loopback always goes direct.
  if (destination.s_addr == htonl(INADDR_LOOPBACK)) {
    return nullptr;
  }
  // Only the bucket for this set and port is searched, and the first matching rule wins.
  for (const SocksRule& rule : c.buckets[bucketOf(ruleSet, networkPort)]) {
    if (rule.ruleSet != ruleSet || rule.socketClass != kStreamClass) {
      continue;
    }
    // A rule port of 0 accepts any port.
    if (rule.destinationPort != 0 && rule.destinationPort != networkPort) {
      continue;
    }
    const uint32_t mask = rule.destinationMask.s_addr;
    if (rule.destination.s_addr == 0 || rule.destination.s_addr == destination.s_addr ||
        (rule.destination.s_addr & mask) == (destination.s_addr & mask)) {
      return &rule;
    }
  }
  return nullptr;
}

// A short send counts as failure: the socket either failed or took nothing for the whole timeout.
bool sendMessage(int socket, const std::vector<uint8_t>& message, SocketTimeout timeout) {
  if (sendWithTimeout(socket, message.data(), message.size(), timeout) != message.size()) {
    fprintf(stderr, "ERROR - socks_send - send - cannot send message!\n");
    return false;
  }
  return true;
}

bool receiveReply(int socket, uint8_t* reply, std::size_t size, SocketTimeout timeout) {
  if (!receiveExactly(socket, reply, size, timeout)) {
    fprintf(stderr, "ERROR - socks_recv - cannot recv message! %d\n", errno);
    return false;
  }
  return true;
}

// RFC 1929 sub-negotiation. Each length travels in a single byte, hence the 255 limit.
bool authenticate(int socket, const std::string& user, const std::string& password,
                  SocketTimeout timeout) {
  if (user.size() > kMaxCredentialLength || password.size() > kMaxCredentialLength) {
    fprintf(stderr, "ERROR - socks5_auth_req_hs - Authentication FAILED!!for user %s\n",
            user.c_str());
    return false;
  }
  // The layout is version 1, then the user length, the user, the password length and the password.
  std::vector<uint8_t> message{1, static_cast<uint8_t>(user.size())};
  message.insert(message.end(), user.begin(), user.end());
  message.push_back(static_cast<uint8_t>(password.size()));
  message.insert(message.end(), password.begin(), password.end());
  uint8_t reply[2];
  // Success is exactly the reply bytes 1 and 0; any other status fails.
  if (!sendMessage(socket, message, timeout) || !receiveReply(socket, reply, 2, timeout) ||
      reply[0] != 1 || reply[1] != 0) {
    fprintf(stderr, "ERROR - socks5_auth_req_hs - Authentication FAILED!!for user %s\n",
            user.c_str());
    return false;
  }
  return true;
}

// Reads the rest of a CONNECT reply after its first 4 bytes, so that nothing of it is
// left in front of the destination's byte stream.
bool skipBoundAddress(int socket, uint8_t addressType, SocketTimeout timeout) {
  std::size_t addressLength = 0;
  // Address type 1 is IPv4 with 4 bytes, 4 is IPv6 with 16 bytes, and 3 is a name preceded by its
  // own length byte. Every type is followed by a 2-byte port.
  if (addressType == 1) {
    addressLength = 4;
  } else if (addressType == 4) {
    addressLength = 16;
  } else if (addressType == 3) {
    uint8_t nameLength = 0;
    if (!receiveReply(socket, &nameLength, 1, timeout)) {
      return false;
    }
    addressLength = nameLength;
  } else {
    return false;
  }
  // The buffer holds the largest case: a 255-byte name plus the port.
  uint8_t rest[256 + 2];
  return receiveReply(socket, rest, addressLength + 2, timeout);
}

bool requestConnect(int socket, const sockaddr_in& destination, SocketTimeout timeout) {
  // The request is version 5, command 1 (CONNECT), reserved 0 and address type 1, then the IPv4
  // address and port copied byte by byte in network order.
  std::vector<uint8_t> request{kSocksVersion, 1, 0, 1};
  const auto* address = reinterpret_cast<const uint8_t*>(&destination.sin_addr.s_addr);
  request.insert(request.end(), address, address + 4);
  const auto* port = reinterpret_cast<const uint8_t*>(&destination.sin_port);
  request.insert(request.end(), port, port + 2);
  uint8_t reply[4];
  if (!sendMessage(socket, request, timeout) || !receiveReply(socket, reply, 4, timeout) ||
      reply[0] != kSocksVersion || reply[1] != 0 || !skipBoundAddress(socket, reply[3], timeout)) {
    fprintf(stderr, "ERROR - socks5_in_all  - Request socks 5 failed\n");
    return false;
  }
  return true;
}

bool handshake(int socket, const sockaddr_in& destination, const std::string& user,
               const std::string& password, SocketTimeout timeout) {
  uint8_t methodReply[2];
  // Two methods are offered, none and user/password, and the server picks one.
  if (!sendMessage(socket, {kSocksVersion, 2, kMethodNone, kMethodUserPassword}, timeout) ||
      !receiveReply(socket, methodReply, 2, timeout) || methodReply[0] != kSocksVersion) {
    fprintf(stderr, "ERROR - socks5_in_all - Bad response from socks server for METHODS\n");
    return false;
  }
  if (methodReply[1] == kMethodUserPassword) {
    if (!authenticate(socket, user, password, timeout)) {
      return false;
    }
  } else if (methodReply[1] != kMethodNone) {
    fprintf(stderr, "ERROR - ouch!! don't know socks5 metodsresponse from socks server!! %d\n",
            methodReply[1]);
    return false;
  }
  return requestConnect(socket, destination, timeout);
}

}  // namespace

// Only the first call builds the rules; csocks_connect refreshes them on every call anyway.
void csocks_init() {
  Client& c = client();
  std::lock_guard lock(c.mutex);
  if (!c.ready) {
    refreshRules(c);
    c.ready = true;
  }
}

int csocks_connect(int socket, const sockaddr* destination, socklen_t length,
                   SocketTimeout timeout) {
  Client& c = client();
  sockaddr_in proxyAddress{};
  std::string user;
  std::string password;
  bool known = false;
  {
    std::lock_guard lock(c.mutex);
    // Marks the client ready, so a later csocks_init does not rebuild the rules.
    c.ready = true;
    refreshRules(c);
    const SocksRule* rule = nullptr;
    // A non-IPv4 or too-short address never matches a rule and goes direct.
    if (destination->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(destination);
      rule = findRule(c, ipv4->sin_addr, ipv4->sin_port, 1);
    }
    if (rule == nullptr) {
      // The direct connect runs while the mutex is still held.
      return connectWithTimeout(socket, destination, length, timeout);
    }
    proxyAddress.sin_family = AF_INET;
    proxyAddress.sin_addr = rule->proxyAddress;
    // A rule port of 0 falls back to 1080.
    proxyAddress.sin_port = rule->proxyPort != 0 ? rule->proxyPort : htons(kDefaultSocksPort);
    user = c.user;
    password = c.password;
    // A socket known from an earlier call is already connected to the proxy.
    known = c.sockets.contains(socket);
  }
  if (!known) {
    if (connectWithTimeout(socket, reinterpret_cast<const sockaddr*>(&proxyAddress),
                           sizeof(proxyAddress), timeout) != 0) {
      fprintf(stderr, "ERROR - csocks_new_connect_ss - connect failed!! Exit with errno %d\n",
              errno);
      return -1;
    }
    std::lock_guard lock(c.mutex);
    // The socket is recorded as soon as the proxy connect succeeds, before the handshake.
    c.sockets[socket] = SocksSocket{};
  }
  // This cast is safe only because a matching rule required AF_INET and a full sockaddr_in.
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(destination);
  if (!handshake(socket, *ipv4, user, password, timeout)) {
    return -1;
  }
  std::lock_guard lock(c.mutex);
  SocksSocket& entry = c.sockets[socket];
  entry.destination = ipv4->sin_addr;
  entry.destinationPort = ipv4->sin_port;
  return 0;
}

// Sockets never proxied are closed without waiting.
int csocks_close(int socket, SocketTimeout timeout) {
  Client& c = client();
  bool known = false;
  {
    std::lock_guard lock(c.mutex);
    known = c.sockets.erase(socket) > 0;
  }
  if (known) {
    // Let queued bytes leave before the close, but never wait unbounded for a peer.
    pollfd entry{socket, POLLOUT, 0};
    // A timeout under 1 ms becomes 0, so poll returns at once. The poll result is ignored and
    // close follows either way.
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    poll(&entry, 1, static_cast<int>(waitMs));
  }
  return close(socket);
}
