// The two entry points of the codec; the work is done by the generic reader and writer.
#include "shared/messages.hpp"

namespace qm {

std::vector<uint8_t> encode_client_message(const ClientMessage& message) {
  std::vector<uint8_t> out;
  out.reserve(64);
  wire::Writer w(out);
  codec::write_value(w, message);
  return out;
}

std::vector<uint8_t> encode_server_message(const ServerMessage& message) {
  std::vector<uint8_t> out;
  wire::Writer w(out);
  codec::write_value(w, message);
  return out;
}

namespace {

template <class Message>
std::optional<Message> decode_message(std::span<const uint8_t> payload) {
  // The message's own top-level map is not counted against the nesting limit.
  wire::Reader r(payload, wire::kMaxNesting + 1);
  Message message;
  if (!codec::read_value(r, message) || !r.at_end()) return std::nullopt;
  return message;
}

}  // namespace

std::optional<ServerMessage> decode_server_message(std::span<const uint8_t> payload) {
  return decode_message<ServerMessage>(payload);
}

std::optional<ClientMessage> decode_client_message(std::span<const uint8_t> payload) {
  return decode_message<ClientMessage>(payload);
}

}  // namespace qm
