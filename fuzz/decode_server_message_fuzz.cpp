// libFuzzer target: any byte string must decode to a message or fail cleanly, and what decodes must
// survive a round trip through the positional writer unchanged.
#include <cstdint>
#include <cstdlib>

#include "shared/messages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto message = qm::decode_server_message({data, size});
  if (!message) return 0;
  const auto once = qm::encode_server_message(*message);
  const auto again = qm::decode_server_message(once);
  if (!again || qm::encode_server_message(*again) != once) std::abort();
  return 0;
}
