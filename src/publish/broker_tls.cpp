/*
 * Creates MQTT clients and gives them a TLS context that checks the broker's certificate. Prepare
 * builds the context, Apply attaches it to a client before connecting, and during the handshake
 * OnVerify writes the reason for a failure into the object's refusal text.
 */
#include "publish/broker_tls.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <mutex>

namespace ostrevia {
namespace {

int OnVerify(int ok, X509_STORE_CTX* store) {
  if (ok) return ok;
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* refusal = ssl ? static_cast<std::string*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))) : nullptr;
  // Only the first error is kept, and OpenSSL's verdict is returned unchanged, so recording a
  // failure does not lift it.
  if (refusal && refusal->empty()) *refusal = X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
  return ok;
}

}  // namespace

mosquitto* NewBrokerClient(const std::string& id, void* owner) {
  static std::once_flag libraryInit;
  std::call_once(libraryInit, [] { mosquitto_lib_init(); });
  // The true asks for a clean session: the broker keeps no state between connections.
  mosquitto* client = mosquitto_new(id.c_str(), true, owner);
  if (client) mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  return client;
}

bool IsNetworkAddress(const std::string& host) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

BrokerTls::~BrokerTls() {
  if (context_) SSL_CTX_free(context_);
}

bool BrokerTls::Prepare(const std::string& host, const std::string& caFile, std::string& error) {
  // The context stays bound to the host and CA file of the first successful call.
  if (context_) return true;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) {
    error = "cannot set up TLS";
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  const bool loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                     : SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) == 1;
  if (!loaded) {
    SSL_CTX_free(ctx);
    error = caFile.empty() ? std::string("cannot read the system's certificate authorities")
                           : "cannot read the certificate authority file " + caFile;
    return false;
  }
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
  if (IsNetworkAddress(host))
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  else
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &OnVerify);
  // OnVerify reaches refusal_ through this pointer, so the object must outlive the handshakes.
  SSL_CTX_set_app_data(ctx, &refusal_);
  context_ = ctx;
  return true;
}

void BrokerTls::Apply(mosquitto* client) {
  refusal_.clear();
  // Without a prepared context the client is left on a plain connection.
  if (!context_) return;
  mosquitto_void_option(client, MOSQ_OPT_SSL_CTX, context_);
  mosquitto_int_option(client, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
}

}  // namespace ostrevia
