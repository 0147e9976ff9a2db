// Random text as a network endpoint (a port map value, a command-line path): the parser takes or
// refuses it without fault, says why it refuses, and what it takes is a whole endpoint (a host, a port
// 1..65535) that reads back the same when written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/net_endpoint.h"

namespace {

std::string Written(const ostrevia::NetEndpoint& e) {
  std::string text = e.protocol == ostrevia::LinkProtocol::ModbusTcp ? "modbus-tcp://" : "tcp://";
  // An address with colons (IPv6), or a host that would read as one, goes in brackets.
  const bool brackets = e.host.find(':') != std::string::npos || e.host.front() == '[';
  text += brackets ? "[" + e.host + "]" : e.host;
  return text + ":" + std::to_string(e.port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto endpoint = ostrevia::ParseEndpoint(text, &error);
  if (!endpoint) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!ostrevia::IsEndpointText(text)) std::abort();
  if (endpoint->protocol == ostrevia::LinkProtocol::SerialRtu) std::abort();
  if (endpoint->port < 1 || endpoint->host.empty() || endpoint->host.find('/') != std::string::npos) std::abort();

  const std::string again = Written(*endpoint);
  if (!ostrevia::IsEndpointText(again)) std::abort();
  std::string againError;
  const auto reread = ostrevia::ParseEndpoint(again, &againError);
  if (!reread || reread->protocol != endpoint->protocol || reread->host != endpoint->host ||
      reread->port != endpoint->port)
    std::abort();
  return 0;
}
