// The entities of one area by id: a flat table over nodes that never move.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "shared/messages.hpp"

namespace qm {

// Entities by id, with the interface of a standard unordered map (find, end, at, contains, emplace,
// try_emplace, insert_or_assign, erase, operator[], iteration over (id, entity) pairs).
//
// Built for the cost of applying server messages: a lookup reads one slot of a flat table, where the
// key's hash and its node sit side by side, and then that node. A node-based standard map first walks
// to the node before the bucket and reads hashes stored at the far end of 500-byte nodes: four cache
// misses a lookup instead of two, and a delta list looks up every entity it touches.
//
// Entries live in nodes that never move, so a reference to an entity stays valid until its entry is
// erased; iterators are invalidated by insertion and erasure. Iteration follows insertion order,
// except that an erased entry's place goes to the last entry. Nodes can be taken out without being
// freed (`extract`, `put`, `take_nodes`), so whoever replaces entities chooses when to free them.
//
// The map notes where it may have changed, for one reader that keeps something derived from the
// entities between frames (the renderer's drawing order) and would rather not read them all again:
// see identity() and changed_places().
class EntityMap {
 public:
  using key_type = std::string;
  using mapped_type = SerializedEntity;
  using value_type = std::pair<const std::string, SerializedEntity>;
  using size_type = size_t;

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

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = EntityMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;

    Iterator() = default;
    Iterator(const Iterator<!Const>& other) requires Const : at_(other.at_) {}

    reference operator*() const { return (*at_)->entry; }
    pointer operator->() const { return &(*at_)->entry; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class EntityMap;
    friend class Iterator<!Const>;
    explicit Iterator(const NodePtr* at) : at_(at) {}
    const NodePtr* at_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  EntityMap() = default;
  EntityMap(const EntityMap& other);
  EntityMap(EntityMap&& other) noexcept;
  EntityMap& operator=(const EntityMap& other);
  EntityMap& operator=(EntityMap&& other) noexcept;
  ~EntityMap() = default;

  // A mutable walk may change any entity: readers start again.
  iterator begin() {
    renew();
    return iterator(order_.data());
  }
  iterator end() { return iterator(order_.data() + order_.size()); }
  const_iterator begin() const { return const_iterator(order_.data()); }
  const_iterator end() const { return const_iterator(order_.data() + order_.size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }

  // Makes room for `count` entries without growing the table again.
  void reserve(size_t count);
  void clear();

  static size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

  iterator find(std::string_view key) { return find(key, hash_of(key)); }
  const_iterator find(std::string_view key) const { return find(key, hash_of(key)); }
  // The same with the key's hash_of already computed.
  // A mutable lookup notes the entry found as changed: the caller may change it through the result.
  iterator find(std::string_view key, size_t hash) { return noted(locate(key, hash)); }
  const_iterator find(std::string_view key, size_t hash) const { return const_iterator(locate(key, hash)); }
  // Starts loading the table slot where a lookup of `hash` begins, for that lookup a little later: a
  // list of lookups then overlaps its cache misses.
  void prefetch_slot(size_t hash) const {
    if (capacity_ != 0) __builtin_prefetch(&slots_[hash & (capacity_ - 1)]);
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  // The entity under `key`; throws std::out_of_range when there is none, as the standard maps do.
  SerializedEntity& at(std::string_view key) { return noted(checked(key))->second; }
  const SerializedEntity& at(std::string_view key) const { return (*checked(key))->entry.second; }
  SerializedEntity& operator[](std::string_view key);

  // Inserts an entity built from `args` unless `key` is present; nothing is built then.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string key, Args&&... args) {
    const size_t hash = hash_of(key);
    if (const iterator it = find(key, hash); it != end()) return {it, false};
    return {insert_new(hash, std::move(key), std::forward<Args>(args)...), true};
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(std::string key, Args&&... args) {
    return try_emplace(std::move(key), std::forward<Args>(args)...);
  }
  std::pair<iterator, bool> insert_or_assign(std::string key, SerializedEntity entity);
  // Puts `entity` under `key` in a new node, in the place of the entry it replaces if there is one.
  // The replaced node is handed back, not freed; null when nothing was replaced. `key` may view the
  // entity's own id: it is copied before the entity is moved.
  NodePtr put(std::string_view key, SerializedEntity&& entity) { return put(key, hash_of(key), std::move(entity)); }
  NodePtr put(std::string_view key, size_t hash, SerializedEntity&& entity);

  iterator erase(const_iterator pos);
  size_t erase(std::string_view key);
  // Takes an entry out without freeing it.
  NodePtr extract(const_iterator pos);
  // Takes every entry out without freeing any, in iteration order; the map is left empty.
  std::vector<NodePtr> take_nodes();

  // The entry at `place` (below size()) in iteration order.
  const value_type& entry_at(size_t place) const { return order_[place]->entry; }

  // For a reader that keeps what it derived from the entities: while identity() stays what it was when
  // the reader last called forget_changes(), every entry added, replaced, erased, moved to another
  // place or handed out mutable since then sits, or sat, at one of changed_places(); every other entry
  // is where it was and as it was. A copy, a move, clear(), take_nodes(), a mutable walk, or more
  // changes than are worth listing give the map a new identity instead. A mutable reference counts as
  // a change when it is handed out: one kept across forget_changes() must not be used to change the
  // entity after it.
  uint64_t identity() const { return identity_; }
  const std::vector<size_t>& changed_places() const { return changed_; }
  // The one reader has caught up: only a const map is needed to draw, hence const.
  void forget_changes() const { changed_.clear(); }

 private:
  struct Slot {
    size_t hash = 0;
    Node* node = nullptr;  // none: the slot is free
  };

  // `key` is a std::string to move in or a view to copy from.
  template <class Key, class... Args>
  iterator insert_new(size_t hash, Key&& key, Args&&... args) {
    if ((order_.size() + 1) * 4 > capacity_ * 3) rehash(std::max<size_t>(capacity_ * 2, 8));
    order_.push_back(std::make_unique<Node>(hash, order_.size(), std::forward<Key>(key), std::forward<Args>(args)...));
    place_in_table(hash, order_.back().get());
    note(order_.size() - 1);
    return iterator(&order_.back());
  }
  static uint64_t new_identity();
  void renew() {
    identity_ = new_identity();
    changed_.clear();
  }
  void note(size_t place) {
    // Past a quarter of the entries, reading them all again costs the reader less than the list.
    if (changed_.size() > order_.size() / 4 + 64) return renew();
    changed_.push_back(place);
  }
  iterator noted(const NodePtr* at) {
    if (at != order_.data() + order_.size()) note((*at)->place);
    return iterator(at);
  }
  // Where the entry of `key` sits in insertion order; end() when there is none.
  const NodePtr* locate(std::string_view key, size_t hash) const;
  const NodePtr* checked(std::string_view key) const;
  void place_in_table(size_t hash, Node* node);
  void rehash(size_t capacity);
  size_t slot_of(const Node* node) const;
  void free_slot(size_t slot);
  NodePtr unlink(const_iterator pos);
  NodePtr& held_at(const_iterator pos) { return order_[static_cast<size_t>(pos.at_ - order_.data())]; }

  std::unique_ptr<Slot[]> slots_;
  size_t capacity_ = 0;  // slots: zero or a power of two, kept at most three quarters full
  std::vector<NodePtr> order_;
  uint64_t identity_ = new_identity();
  mutable std::vector<size_t> changed_;
};

}  // namespace qm
