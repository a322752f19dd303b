#include "quarix/internal/call_arena.h"

#include <cstdlib>

#include "value_internals.h"

using quarix::detail::mut;

namespace quarix::internal {
namespace {
// Read at every value creation: the static model saves the dynamic look-up of each read. The
// library is loaded with the host, which has the static room for one pointer.
[[gnu::tls_model("initial-exec")]] thread_local CallArena* currentArena = nullptr;
}  // namespace

CallArena::~CallArena() { releaseAll(); }

CallArena* CallArena::current() { return currentArena; }

CallArena::Scope::Scope(CallArena& arena) : arena_(arena) {
  arena.parent_ = currentArena;
  currentArena = &arena;
}

CallArena::Scope::~Scope() {
  currentArena = arena_.parent_;
  arena_.parent_ = nullptr;
}

void CallArena::releaseAll() {
  // Destroying a value unlinks it from the list.
  while (firstValue_ != nullptr) vqDestroyArray(firstValue_);
  for (void* block : blocks_) std::free(block);
  blocks_.clear();
}

// Owned values are linked through the values themselves, so adopting and forgetting one
// allocates nothing.
void CallArena::adoptValue(vqArray* value) {
  In::arena(value) = this;
  In::arenaPrevious(value) = nullptr;
  In::arenaNext(value) = firstValue_;
  if (firstValue_ != nullptr) In::arenaPrevious(firstValue_) = value;
  firstValue_ = value;
}

void CallArena::forgetValue(vqArray* value) {
  if (In::arena(value) != this) return;
  vqArray* previous = In::arenaPrevious(value);
  vqArray* next = In::arenaNext(value);
  (previous != nullptr ? In::arenaNext(previous) : firstValue_) = next;
  if (next != nullptr) In::arenaPrevious(next) = previous;
  In::arena(value) = In::arenaPrevious(value) = In::arenaNext(value) = nullptr;
}

size_t CallArena::ownedValueCount() const {
  size_t count = 0;
  for (vqArray* value = firstValue_; value != nullptr; value = In::arenaNext(value)) ++count;
  return count;
}

bool CallArena::owns(const vqArray* value) const { return In::arena(mut(value)) == this; }

void CallArena::transfer(vqArray* value, CallArena* arena) {
  forgetValue(value);
  if (arena != nullptr) arena->adoptValue(value);
}

void CallArena::adoptBlock(void* block) { blocks_.insert(block); }

bool CallArena::forgetBlock(void* block) { return blocks_.erase(block) != 0; }

void CallArena::forgetBlockInChain(void* block) {
  for (CallArena* arena = this; arena != nullptr; arena = arena->parent_) {
    if (arena->forgetBlock(block)) return;
  }
}

bool isContained(const vqArray* value) { return In::contained(mut(value)); }

BorrowedInputs::BorrowedInputs(std::span<const vqArray* const> inputs) : inputs_(inputs) {
  for (const vqArray* input : inputs_) {
    if (input != nullptr) ++In::borrowed(mut(input));
  }
}

BorrowedInputs::~BorrowedInputs() {
  for (const vqArray* input : inputs_) {
    if (input != nullptr) --In::borrowed(mut(input));
  }
}

}  // namespace quarix::internal
