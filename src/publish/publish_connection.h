#pragma once
// "Testar" of the publishing dialog: one connection to the broker with the settings given (TLS, user
// and password included), closed again at once; nothing is published. Blocks its caller for up to
// `limit`, so it runs on a helper thread.
#include <chrono>
#include <stop_token>
#include <string>

#include "publish/mqtt_publisher.h"

namespace ostrevia {

struct ConnectionCheck {
  bool Connected = false;
  std::string Reason;  // why not, in the program's words (empty when connected)
};

// A stop request ends the wait early (Connected false, Reason empty).
ConnectionCheck CheckBrokerConnection(const PublishOptions& options, std::chrono::milliseconds limit,
                                      std::stop_token stop = {});

}  // namespace ostrevia
