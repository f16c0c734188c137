// The entities of one area by id: a flat table over nodes that never move, changed only through
// mutators that record where they changed it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/messages.hpp"

namespace qm {

// Entities by id. Read as a standard unordered map is read (find, end, at, contains, iteration over
// (id, entity) pairs), but handed out only as const: every change goes through one of the mutators
// (put, set_position, extract, clear, take_nodes), and each records what it changed: the places it
// touched, or a new identity for the whole map.
//
// Built for the cost of applying server messages: a lookup reads one slot of a flat table, where the
// key's hash and its node sit side by side, and then that node. A node-based standard map first walks
// to the node before the bucket and reads hashes stored at the far end of 500-byte nodes: four cache
// misses a lookup instead of two, and a delta list looks up every entity it touches.
//
// Entries live in nodes that never move, so a reference to an entity stays valid until its entry is
// replaced or taken out; iterators are invalidated by put and by taking entries out. Iteration follows
// insertion order, except that a taken-out entry's place goes to the last entry. Nodes leave the map
// without being freed (the node `put` replaced, `extract`, `take_nodes`), so whoever replaces entities
// chooses when to free them.
//
// Readers that keep something derived from the entities between frames (the renderer's drawing order)
// and would rather not read them all again ask what changed since they last looked: see version() and
// changes_since().
class EntityMap {
 public:
  using value_type = std::pair<const std::string, SerializedEntity>;

  struct Node {
    template <class Key, class... Args>
    Node(size_t key_hash, size_t index, Key&& key, Args&&... args)
        : hash(key_hash),
          place(index),
          entry(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)),
                std::forward_as_tuple(std::forward<Args>(args)...)) {}
    // Nodes come and go by the thousand each frame; these keep recently freed ones for reuse.
    static void* operator new(size_t size);
    static void operator delete(void* node, size_t size);
    size_t hash;
    size_t place;  // index in insertion order
    value_type entry;
  };
  using NodePtr = std::unique_ptr<Node>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = EntityMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return (*at_)->entry; }
    pointer operator->() const { return &(*at_)->entry; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    friend class EntityMap;
    explicit const_iterator(const NodePtr* at) : at_(at) {}
    const NodePtr* at_ = nullptr;
  };

  // What a reader has seen of the map: which map it was, and how many changes it had then.
  struct Version {
    uint64_t identity = 0;  // 0: none, a reader that has seen nothing
    uint64_t changes = 0;
  };

  EntityMap() = default;
  EntityMap(const EntityMap& other);
  EntityMap(EntityMap&& other) noexcept;
  EntityMap& operator=(const EntityMap& other);
  EntityMap& operator=(EntityMap&& other) noexcept;
  ~EntityMap() = default;

  // ---- reading ----------------------------------------------------------------------------------

  const_iterator begin() const { return const_iterator(order_.data()); }
  const_iterator end() const { return const_iterator(order_.data() + order_.size()); }
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }

  static size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

  const_iterator find(std::string_view key) const { return find(key, hash_of(key)); }
  // The same with the key's hash_of already computed.
  const_iterator find(std::string_view key, size_t hash) const { return const_iterator(locate(key, hash)); }
  // Starts loading the table slot where a lookup of `hash` begins, for that lookup a little later: a
  // list of lookups then overlaps its cache misses.
  void prefetch_slot(size_t hash) const {
    if (capacity_ != 0) __builtin_prefetch(&slots_[hash & (capacity_ - 1)]);
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The entity under `key`; throws std::out_of_range when there is none, as the standard maps do.
  const SerializedEntity& at(std::string_view key) const;
  // The entry at `place` (below size()) in iteration order.
  const value_type& entry_at(size_t place) const { return order_[place]->entry; }

  // ---- changing ---------------------------------------------------------------------------------

  // Makes room for `count` entries without growing the table again.
  void reserve(size_t count);
  // Puts `entity` under `key` in a new node, in the place of the entry it replaces if there is one.
  // The replaced node is handed back, not freed; null when nothing was replaced. `key` may view the
  // entity's own id: it is copied before the entity is moved.
  NodePtr put(std::string_view key, SerializedEntity&& entity) { return put(key, hash_of(key), std::move(entity)); }
  NodePtr put(std::string_view key, size_t hash, SerializedEntity&& entity);
  // Moves the entity under `key` to `position`; false when there is no such entity.
  bool set_position(std::string_view key, Position&& position) {
    return set_position(key, hash_of(key), std::move(position));
  }
  // Inline: a list of Position deltas is little else, and a call more per delta shows in its cost.
  bool set_position(std::string_view key, size_t hash, Position&& position) {
    const NodePtr* at = locate(key, hash);
    if (at == order_.data() + order_.size()) return false;
    (*at)->entry.second.position = std::move(position);
    note((*at)->place);
    return true;
  }
  // Takes the entry under `key` out without freeing it; null when there is none.
  NodePtr extract(std::string_view key) { return extract(key, hash_of(key)); }
  NodePtr extract(std::string_view key, size_t hash);
  void clear();
  // Takes every entry out without freeing any, in iteration order; the map is left empty.
  std::vector<NodePtr> take_nodes();

  // ---- for readers that keep what they derived from the entities ---------------------------------

  Version version() const { return {identity_, changes_}; }
  // The places changed since the reader took `seen` from version(), oldest first, a place as often as
  // it changed: every entry put, given a position, taken out or moved to another place since then
  // sits, or sat, at one of them, and every other entry is where it was and as it was. None when the
  // map cannot tell: it is another map since (a copy, a move, clear() or take_nodes() give a map a new
  // identity), or more has changed than is worth listing, and the reader must read every entry again.
  // The list holds until the next change. Reading takes nothing away: each reader keeps its own version.
  std::optional<std::span<const size_t>> changes_since(Version seen) const;

 private:
  struct Slot {
    size_t hash = 0;
    Node* node = nullptr;  // none: the slot is free
  };

  // `key` is a std::string to move in or a view to copy from. Records nothing: the caller does.
  template <class Key, class... Args>
  void insert_new(size_t hash, Key&& key, Args&&... args) {
    if ((order_.size() + 1) * 4 > capacity_ * 3) rehash(std::max<size_t>(capacity_ * 2, 8));
    order_.push_back(std::make_unique<Node>(hash, order_.size(), std::forward<Key>(key), std::forward<Args>(args)...));
    place_in_table(hash, order_.back().get());
  }
  static uint64_t new_identity();
  void renew() {
    identity_ = new_identity();
    changes_ = 0;
    recent_.clear();
  }
  // Past a quarter of the entries, reading them all again costs a reader less than the list.
  size_t worth_listing() const { return order_.size() / 4 + 64; }
  void note(size_t place) {
    recent_.push_back(place);
    ++changes_;
    if (recent_.size() > 2 * worth_listing()) drop_oldest();
  }
  // Only the last worth_listing() changes can ever be asked for; dropping the older ones a batch at a
  // time keeps the cost of a change constant.
  void drop_oldest();
  // Where the entry of `key` sits in insertion order; end() when there is none.
  const NodePtr* locate(std::string_view key, size_t hash) const;
  NodePtr& held_at(const NodePtr* at) { return order_[static_cast<size_t>(at - order_.data())]; }
  void place_in_table(size_t hash, Node* node);
  void rehash(size_t capacity);
  size_t slot_of(const Node* node) const;
  void free_slot(size_t slot);

  std::unique_ptr<Slot[]> slots_;
  size_t capacity_ = 0;  // slots: zero or a power of two, kept at most three quarters full
  std::vector<NodePtr> order_;
  uint64_t identity_ = new_identity();
  uint64_t changes_ = 0;        // recorded under this identity
  std::vector<size_t> recent_;  // the places of the last of them, oldest first
};

}  // namespace qm
