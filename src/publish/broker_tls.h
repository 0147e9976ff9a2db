#pragma once
// The client and the TLS side of a connection to an MQTT broker, shared by the publisher and the
// connection check: the broker's certificate is checked against the CA file given (or the system's store) and its name or
// address against the host connected to; a refused certificate keeps the reason.
#include <string>

struct mosquitto;
struct ssl_ctx_st;

namespace ostrevia {

class BrokerTls {
 public:
  BrokerTls() = default;
  ~BrokerTls();
  BrokerTls(const BrokerTls&) = delete;
  BrokerTls& operator=(const BrokerTls&) = delete;

  // Makes the context once (later calls keep it); false, with error set, when the CA cannot be read.
  bool Prepare(const std::string& host, const std::string& caFile, std::string& error);
  // Hands the context to a client before it connects, with none of the client's own defaults over it,
  // and forgets the last refusal.
  void Apply(mosquitto* client);
  // Why the broker's certificate was refused in the last handshake; empty when it was not.
  const std::string& Refusal() const { return refusal_; }

 private:
  ssl_ctx_st* context_ = nullptr;
  std::string refusal_;
};

bool IsNetworkAddress(const std::string& host);

// A new MQTT 3.1.1 client of the broker, named `id`, whose callbacks get `owner`; the client library is
// set up once for the program. nullptr when it cannot be made.
mosquitto* NewBrokerClient(const std::string& id, void* owner);

}  // namespace ostrevia
