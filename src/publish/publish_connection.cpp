/*
 * Makes one MQTT connection attempt and turns its outcome into a Portuguese sentence for the user.
 * The calling thread drives the client itself through mosquitto_loop, so the connect callback runs
 * on that thread and the Attempt it fills needs no lock. A nonzero CONNACK code is worded by
 * ConnackReason; a failure before the answer is worded by ErrorReason, or by the refusal kept in
 * the BrokerTls when there is one.
 */
#include "publish/publish_connection.h"

#include <mosquitto.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "publish/broker_tls.h"
#include "publish/publish_message.h"

namespace ostrevia {
namespace {

// Reached by the connect callback through the client's user data; connack stays -1 until the
// broker answers.
struct Attempt {
  bool answered = false;
  int connack = -1;
};

std::string ConnackReason(int rc) {
  switch (rc) {
    case 1: return "o servidor não aceita esta versão do protocolo";
    case 2: return "o servidor recusou a identificação do cliente";
    case 3: return "o servidor está indisponível";
    case 4: return "usuário ou senha não aceitos pelo servidor";
    // The broker answers so a wrong password as well as a user it does not admit.
    case 5: return "o servidor não autorizou a conexão (usuário ou senha errados, ou sem permissão)";
    default: return std::string("o servidor recusou a conexão (") + mosquitto_connack_string(rc) + ")";
  }
}

// The errno value counts only with MOSQ_ERR_ERRNO; the other codes carry their own reason.
std::string ErrorReason(int rc, int error) {
  if (rc == MOSQ_ERR_ERRNO) {
    if (error == ECONNREFUSED) return "conexão recusada (nenhum servidor MQTT nessa porta)";
    if (error == ETIMEDOUT) return "o servidor não respondeu";
    if (error == EHOSTUNREACH || error == ENETUNREACH) return "servidor inalcançável";
    return std::strerror(error);
  }
  if (rc == MOSQ_ERR_EAI) return "nome de servidor desconhecido";
  if (rc == MOSQ_ERR_TLS) return "falha na negociação TLS (certificado do servidor não verificado)";
  if (rc == MOSQ_ERR_CONN_LOST) return "a conexão foi perdida";
  return mosquitto_strerror(rc);
}

}  // namespace

ConnectionCheck CheckBrokerConnection(const PublishOptions& options, std::chrono::milliseconds limit,
                                      std::stop_token stop) {
  const std::string where = options.Target.Host + ":" + std::to_string(options.Target.Port);
  auto failed = [&](const std::string& why) {
    return ConnectionCheck{false, "Não foi possível conectar ao servidor MQTT " + where + ": " + why + "."};
  };
  Attempt attempt;
  BrokerTls tls;  // the same certificate and host name checks as the publisher's; outlives the client
  const std::string id = "ostrevia-test-" + PublishTopicLevel(options.Station) + "-" + std::to_string(::getpid());
  mosquitto* mosq = NewBrokerClient(id, &attempt);
  if (!mosq) return failed("o cliente MQTT não pôde ser criado");
  // Declared after attempt and tls, so on every return from here the client is destroyed first,
  // while what it points to still exists.
  struct Destroy {
    mosquitto* m;
    ~Destroy() { mosquitto_destroy(m); }
  } destroy{mosq};
  mosquitto_connect_callback_set(mosq, [](mosquitto*, void* self, int rc) {
    auto* a = static_cast<Attempt*>(self);
    a->answered = true;
    a->connack = rc;
  });
  if (!options.User.empty()) mosquitto_username_pw_set(mosq, options.User.c_str(), options.Password.c_str());
  if (options.Target.Tls) {
    std::string error;
    if (!tls.Prepare(options.Target.Host, options.CaFile, error))
      return failed(options.CaFile.empty() ? "as autoridades certificadoras do sistema não puderam ser lidas"
                                           : "o certificado da autoridade não pôde ser lido (" + options.CaFile + ")");
  }
  tls.Apply(mosq);
  auto reason = [&](int rc, int error) {
    if (rc == MOSQ_ERR_TLS && !tls.Refusal().empty())
      return "o certificado do servidor foi recusado (" + tls.Refusal() + ")";
    return ErrorReason(rc, error);
  };
  errno = 0;
  int rc = mosquitto_connect_async(mosq, options.Target.Host.c_str(), options.Target.Port, 10);
  if (rc != MOSQ_ERR_SUCCESS) return failed(reason(rc, errno));
  const auto until = std::chrono::steady_clock::now() + limit;
  // Slices of at most 100 ms let a stop request or the end of the limit be noticed even while the
  // broker stays silent.
  while (!attempt.answered) {
    if (stop.stop_requested()) return {};
    if (std::chrono::steady_clock::now() >= until) return failed("o servidor não respondeu");
    errno = 0;
    rc = mosquitto_loop(mosq, 100, 1);
    // Once the answer is in, a loop error is passed over: a refusing broker may close the
    // connection in the same slice, and its CONNACK code says more.
    if (rc != MOSQ_ERR_SUCCESS && !attempt.answered) return failed(reason(rc, errno));
  }
  if (attempt.connack != 0) return failed(ConnackReason(attempt.connack));
  // Ends the session with an MQTT DISCONNECT and allows up to 50 ms for it to leave; the result
  // already stands, so errors are ignored.
  mosquitto_disconnect(mosq);
  mosquitto_loop(mosq, 50, 1);
  return {true, {}};
}

}  // namespace ostrevia
