// The entity table: open addressing over nodes that never move, and the record of its changes.
#include "shared/entity_map.hpp"

#include <array>
#include <atomic>
#include <stdexcept>

namespace qm {
namespace {

// Freed nodes kept for reuse, the last freed first. Snapshots and Full deltas allocate nodes by the
// thousand and the retired entities free as many each frame; a node freed a frame ago is still in
// cache, where the allocator would search its bins and hand out its oldest free chunk, or after
// trimming the heap fresh pages to fault in. Bounded, and per thread: the frame loop and the recorder
// each build entity maps of their own. Off under AddressSanitizer, which must see nodes freed to catch
// their use.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSpareNodes = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kSpareNodes = 0;
#else
constexpr size_t kSpareNodes = 4096;
#endif
#else
constexpr size_t kSpareNodes = 4096;
#endif

struct SpareNodes {
  std::array<void*, kSpareNodes> nodes;
  size_t count = 0;
};
thread_local SpareNodes spare_nodes;  // trivially destructible: what a thread leaves goes with the process

}  // namespace

void* EntityMap::Node::operator new(size_t size) {
  if (spare_nodes.count > 0) return spare_nodes.nodes[--spare_nodes.count];
  return ::operator new(size);
}

void EntityMap::Node::operator delete(void* node, size_t size) {
  if (spare_nodes.count < kSpareNodes) {
    spare_nodes.nodes[spare_nodes.count++] = node;
    return;
  }
  // Sized deallocation is off by default in clang before 17 (the fuzz targets' compiler).
#ifdef __cpp_sized_deallocation
  ::operator delete(node, size);
#else
  (void)size;
  ::operator delete(node);
#endif
}

uint64_t EntityMap::new_identity() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

EntityMap::EntityMap(const EntityMap& other) {
  reserve(other.size());
  for (const NodePtr& node : other.order_) insert_new(node->hash, node->entry.first, node->entry.second);
}

EntityMap::EntityMap(EntityMap&& other) noexcept
    : slots_(std::move(other.slots_)),
      capacity_(std::exchange(other.capacity_, 0)),
      order_(std::exchange(other.order_, {})) {
  other.renew();
}

EntityMap& EntityMap::operator=(const EntityMap& other) {
  if (this != &other) *this = EntityMap(other);
  return *this;
}

EntityMap& EntityMap::operator=(EntityMap&& other) noexcept {
  slots_ = std::move(other.slots_);
  capacity_ = std::exchange(other.capacity_, 0);
  order_ = std::exchange(other.order_, {});
  renew();
  other.renew();
  return *this;
}

const SerializedEntity& EntityMap::at(std::string_view key) const {
  const NodePtr* at = locate(key, hash_of(key));
  if (at == order_.data() + order_.size()) throw std::out_of_range("EntityMap::at: no such entity");
  return (*at)->entry.second;
}

void EntityMap::reserve(size_t count) {
  size_t capacity = std::max<size_t>(capacity_, 8);
  while (count * 4 > capacity * 3) capacity *= 2;
  if (capacity != capacity_) rehash(capacity);
  order_.reserve(count);
}

EntityMap::NodePtr EntityMap::put(std::string_view key, size_t hash, SerializedEntity&& entity) {
  const NodePtr* at = locate(key, hash);
  if (at == order_.data() + order_.size()) {
    insert_new(hash, key, std::move(entity));
    note(order_.size() - 1);
    return nullptr;
  }
  NodePtr& held = held_at(at);
  NodePtr node = std::make_unique<Node>(hash, held->place, key, std::move(entity));
  slots_[slot_of(held.get())].node = node.get();
  note(node->place);
  return std::exchange(held, std::move(node));
}

EntityMap::NodePtr EntityMap::extract(std::string_view key, size_t hash) {
  const NodePtr* at = locate(key, hash);
  if (at == order_.data() + order_.size()) return nullptr;
  NodePtr& held = held_at(at);
  free_slot(slot_of(held.get()));
  NodePtr node = std::move(held);
  note(node->place);
  if (&held != &order_.back()) {
    held = std::move(order_.back());
    held->place = node->place;
    note(order_.size() - 1);
  }
  order_.pop_back();
  return node;
}

void EntityMap::clear() {
  renew();
  slots_.reset();
  capacity_ = 0;
  order_.clear();
}

std::vector<EntityMap::NodePtr> EntityMap::take_nodes() {
  renew();
  slots_.reset();
  capacity_ = 0;
  return std::exchange(order_, {});
}

std::optional<std::span<const size_t>> EntityMap::changes_since(Version seen) const {
  if (seen.identity != identity_) return std::nullopt;
  const uint64_t since = changes_ - seen.changes;
  if (since > worth_listing() || since > recent_.size()) return std::nullopt;
  return std::span<const size_t>(recent_).last(static_cast<size_t>(since));
}

void EntityMap::drop_oldest() {
  recent_.erase(recent_.begin(), recent_.end() - static_cast<std::ptrdiff_t>(worth_listing()));
}

const EntityMap::NodePtr* EntityMap::locate(std::string_view key, size_t hash) const {
  const NodePtr* const none = order_.data() + order_.size();
  if (capacity_ == 0) return none;
  const size_t mask = capacity_ - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.node) return none;
    if (slot.hash == hash && slot.node->entry.first == key) return order_.data() + slot.node->place;
  }
}

void EntityMap::place_in_table(size_t hash, Node* node) {
  const size_t mask = capacity_ - 1;
  size_t i = hash & mask;
  while (slots_[i].node) i = (i + 1) & mask;
  slots_[i] = {hash, node};
}

void EntityMap::rehash(size_t capacity) {
  std::unique_ptr<Slot[]> old = std::exchange(slots_, std::make_unique<Slot[]>(capacity));
  const size_t old_capacity = std::exchange(capacity_, capacity);
  // The slots carry the hashes, so growing never reads a node.
  for (size_t i = 0; i < old_capacity; ++i) {
    if (old[i].node) place_in_table(old[i].hash, old[i].node);
  }
}

size_t EntityMap::slot_of(const Node* node) const {
  const size_t mask = capacity_ - 1;
  size_t i = node->hash & mask;
  while (slots_[i].node != node) i = (i + 1) & mask;
  return i;
}

// Linear probing without tombstones: later entries of the run move back over the freed slot when
// their home slot allows it, so every lookup still ends at the first free slot.
void EntityMap::free_slot(size_t slot) {
  const size_t mask = capacity_ - 1;
  for (size_t next = (slot + 1) & mask; slots_[next].node; next = (next + 1) & mask) {
    const size_t home = slots_[next].hash & mask;
    if (((next - home) & mask) >= ((next - slot) & mask)) {
      slots_[slot] = slots_[next];
      slot = next;
    }
  }
  slots_[slot] = Slot{};
}

}  // namespace qm
