// What one module call owns: the values it created and has not handed on, and its host memory.
// The extension library opens an arena around each call and releases what is left when the call
// ends; the array library records creations in the arena current on the thread.
//
// Not for modules: they never see arenas.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_set>

#include "quarix/array.h"

namespace quarix::internal {

class QX_API CallArena {
 public:
  CallArena() = default;
  CallArena(const CallArena&) = delete;
  CallArena& operator=(const CallArena&) = delete;
  // Releases everything still owned.
  ~CallArena();

  // The arena of the call running on this thread, or null outside calls.
  static CallArena* current();

  // Makes an arena current on this thread for the scope's life.
  class Scope {
   public:
    explicit Scope(CallArena& arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CallArena& arena_;
  };

  bool owns(const vqArray* value) const;
  // The value is now owned by arena (the caller's call), or by nobody when arena is null.
  void transfer(vqArray* value, CallArena* arena);
  // Counts by walking the list: creation and destruction keep no count, being the commonest calls.
  size_t ownedValueCount() const;
  size_t ownedBlockCount() const { return blocks_.size(); }
  // Destroys the values and frees the blocks still owned.
  void releaseAll();

  // Used by the array library.
  void adoptValue(vqArray* value);
  void forgetValue(vqArray* value);
  void adoptBlock(void* block);
  bool forgetBlock(void* block);
  // Forgets a block in this arena or in the first enclosing call that owns it.
  void forgetBlockInChain(void* block);

 private:
  vqArray* firstValue_ = nullptr;  // owned values, linked through the values themselves
  std::unordered_set<void*> blocks_;
  CallArena* parent_ = nullptr;  // the arena that was current when this one was entered
};

// Whether a value is owned by a cell or structure (and so must not be handed out on its own).
QX_API bool isContained(const vqArray* value);

// Marks a call's inputs as borrowed while it lives: a container given one stores a copy, and
// destroying one does nothing, so a module never frees what its caller owns. Whoever calls a
// module's entry point directly lends its inputs this way (the host; odestepper for a compiled
// model, whose argument values serve many calls).
class QX_API BorrowedInputs {
 public:
  explicit BorrowedInputs(std::span<const vqArray* const> inputs);
  ~BorrowedInputs();
  BorrowedInputs(const BorrowedInputs&) = delete;
  BorrowedInputs& operator=(const BorrowedInputs&) = delete;

 private:
  std::span<const vqArray* const> inputs_;
};

}  // namespace quarix::internal
