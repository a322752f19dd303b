// Cells and structures: their elements, fields, and who owns what is placed in them.
#include <algorithm>
#include <new>

#include "quarix/array.h"
#include "quarix/array_errors.h"
#include "quarix/internal/call_arena.h"
#include "value_internals.h"

using quarix::detail::holdsFields;
using quarix::detail::mut;
using quarix::internal::CallArena;

namespace {

// Whether target is value or one of the values it holds.
bool reaches(const vqArray* value, const vqArray* target) {
  if (value == target) return true;
  for (vqArray* element : In::elements(mut(value))) {
    if (element != nullptr && reaches(element, target)) return true;
  }
  return false;
}

// A value placed elsewhere already, or a call's input (which its caller owns), is copied rather
// than owned twice; a value that holds the container would make it hold itself.
vqArray* takeIntoContainer(vqArray* value, const vqArray* container) {
  if (value == nullptr) return nullptr;
  if (In::contained(value) || In::borrowed(value) > 0) {
    value = vqDuplicateArray(value);
  } else if (reaches(value, container)) {
    throw quarix::host_errors::array::cyclicValue();
  }
  if (value == nullptr) throw quarix::host_errors::array::outOfMemory();
  return quarix::detail::adoptAsElement(value);
}

void replaceSlot(const vqArray* container, vqArray*& slot, vqArray* value) {
  vqArray* old = slot;
  slot = takeIntoContainer(value, container);
  if (old != nullptr) {
    In::contained(old) = false;
    vqDestroyArray(old);
  }
}

}  // namespace

namespace quarix::detail {

vqArray* adoptAsElement(vqArray* value) {
  if (auto* arena = static_cast<CallArena*>(In::arena(value))) arena->forgetValue(value);
  In::contained(value) = true;
  return value;
}

}  // namespace quarix::detail

// --- cells -----------------------------------------------------------------------------------

vqArray* vqGetCell(const vqArray* cell, size_t index) {
  if (cell->classId != vqCELL_CLASS || index >= In::numel(mut(cell))) return nullptr;
  return In::elements(mut(cell))[index];
}

void vqSetCell(vqArray* cell, int index, vqArray* value) {
  if (cell->classId != vqCELL_CLASS || index < 0 || static_cast<size_t>(index) >= In::numel(cell)) {
    throw quarix::host_errors::array::badCellIndex();
  }
  replaceSlot(cell, In::elements(cell)[static_cast<size_t>(index)], value);
}

// --- structures ------------------------------------------------------------------------------

int vqGetNumberOfFields(const vqArray* value) {
  return static_cast<int>(In::fieldNames(mut(value)).size());
}

const char* vqGetFieldNameByNumber(const vqArray* value, int field) {
  const auto& names = In::fieldNames(mut(value));
  if (field < 0 || static_cast<size_t>(field) >= names.size()) return nullptr;
  return names[static_cast<size_t>(field)].c_str();
}

int vqGetFieldNumber(const vqArray* value, const char* name) {
  if (!holdsFields(value->classId) || name == nullptr) return -1;
  const auto& names = In::fieldNames(mut(value));
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

int vqAddField(vqArray* value, const char* name) {
  if (!holdsFields(value->classId) || name == nullptr || *name == '\0') return -1;
  const int existing = vqGetFieldNumber(value, name);
  if (existing >= 0) return existing;
  auto& names = In::fieldNames(value);
  auto& elements = In::elements(value);
  const size_t oldFields = names.size();
  const size_t numel = In::numel(value);
  try {
    std::vector<vqArray*> widened(numel * (oldFields + 1), nullptr);
    for (size_t i = 0; i < numel; ++i) {
      std::copy_n(elements.begin() + static_cast<std::ptrdiff_t>(i * oldFields), oldFields,
                  widened.begin() + static_cast<std::ptrdiff_t>(i * (oldFields + 1)));
    }
    names.emplace_back(name);
    elements.swap(widened);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(oldFields);
}

vqArray* vqGetFieldByNumber(const vqArray* value, size_t index, int field) {
  const size_t fields = In::fieldNames(mut(value)).size();
  if (!holdsFields(value->classId) || field < 0 || static_cast<size_t>(field) >= fields ||
      index >= In::numel(mut(value))) {
    return nullptr;
  }
  return In::elements(mut(value))[index * fields + static_cast<size_t>(field)];
}

void vqSetFieldByNumber(vqArray* value, size_t index, int field, vqArray* fieldValue) {
  const size_t fields = In::fieldNames(value).size();
  if (!holdsFields(value->classId) || field < 0 || static_cast<size_t>(field) >= fields ||
      index >= In::numel(value)) {
    throw quarix::host_errors::array::badFieldIndex();
  }
  replaceSlot(value, In::elements(value)[index * fields + static_cast<size_t>(field)], fieldValue);
}

vqArray* vqGetField(const vqArray* value, size_t index, const char* name) {
  const int field = vqGetFieldNumber(value, name);
  return field < 0 ? nullptr : vqGetFieldByNumber(value, index, field);
}

vqArray* vqGetField(const vqArray* value, int index, const char* name) {
  return index < 0 ? nullptr : vqGetField(value, static_cast<size_t>(index), name);
}

void vqSetField(vqArray* value, size_t index, const char* name, vqArray* fieldValue) {
  const int field = vqAddField(value, name);
  if (field < 0) throw quarix::host_errors::array::badField();
  vqSetFieldByNumber(value, index, field, fieldValue);
}

void vqSetField(vqArray* value, int index, const char* name, vqArray* fieldValue) {
  if (index < 0) {
    throw quarix::host_errors::array::badFieldIndex();
  }
  vqSetField(value, static_cast<size_t>(index), name, fieldValue);
}
