// Small builders for client tests: entities, areas and an application wired to an in-memory network.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_context.hpp"
#include "net/network.hpp"
#include "state/state.hpp"

namespace qm::test {

inline SerializedEntity entity(std::string id, std::string area, int32_t x, int32_t y) {
  SerializedEntity e;
  e.id = std::move(id);
  e.position = Position{x, y, std::move(area)};
  return e;
}

inline SerializedEntity pawn(std::string id, std::string area, int32_t x, int32_t y, std::string owner) {
  SerializedEntity e = entity(std::move(id), std::move(area), x, y);
  e.pawn = Pawn{1.0, ""};
  e.owner_id = std::move(owner);
  return e;
}

inline AreaCache area_with(std::vector<SerializedEntity> entities, uint32_t width = 16, uint32_t height = 16) {
  AreaCache a;
  a.map_width = width;
  a.map_height = height;
  a.grid.assign(height, std::vector<TileKind>(width, TileKind::Grass));
  for (auto& e : entities) a.entities.put(e.id, std::move(e));
  return a;
}

// An application whose network is in memory: `peer` sees what is sent and delivers what arrives.
struct App {
  AppContext app;
  NetworkTestPeer peer;

  App() : App(Network::in_memory()) {}

  std::vector<ClientMessage> sent() { return peer.take_sent(); }

 private:
  explicit App(std::pair<Network, NetworkTestPeer> pair) : peer(std::move(pair.second)) {
    app.network = std::move(pair.first);
  }
};

// Captures what the code under test writes to standard error. Only one capture may run at a time, so
// one a failed assertion left behind ends with its test instead of aborting the next.
struct StderrCapture {
  StderrCapture() { testing::internal::CaptureStderr(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  std::string text() {
    taken_ = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

}  // namespace qm::test
