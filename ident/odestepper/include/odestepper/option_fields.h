// The fields of odestepper's simulation options, in one table: the options reader finds each field
// and its not-found message here, and whoever builds options (qx simulate, the Python package,
// the tests, the benchmarks) walks the table, taking each field's usual value or one of its own.
//
//   for (const OptionField& field : kOptionFields) {
//     if (auto value = usualValue(field)) set(field.name, *value);
//   }
//   const vqArray* value = vqGetField(options, 0, optionField(Option::kMaxStep).name);
//
// Adding an option: a row here, its not-found message in messages.h, its reading in
// simulation_inputs.cpp; a builder whose kind has no value for it yet says so when it runs.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "odestepper/messages.h"

namespace odestepper {

enum class Option {
  kSolver,
  kFixedStep,
  kInitialStep,
  kMinStep,
  kMaxStep,
  kRelTol,
  kAbsTol,
  kMaxOrder,
  kInterSample,
  kVectorized,
};

enum class OptionKind {
  kSolverName,         // text: the solver's name
  kNumberOrAutomatic,  // a number, or text for the automatic value
  kTolerance,          // numbers only: RelTol one, AbsTol one or one per state
  kInterSample,        // "zoh" or "foh"; may be left out (zero-order hold)
  kSwitch,             // true or false (logical or number); may be left out (false)
};

struct OptionField {
  Option option;
  const char* name;
  OptionKind kind;
  const Message* missing;  // raised when the field is absent; null when it may be
};

inline constexpr std::array<OptionField, 10> kOptionFields{{
    {Option::kSolver, "Solver", OptionKind::kSolverName, &messages::kSolverNotFound},
    {Option::kFixedStep, "FixedStep", OptionKind::kNumberOrAutomatic,
     &messages::kFixedStepNotFound},
    {Option::kInitialStep, "InitialStep", OptionKind::kNumberOrAutomatic,
     &messages::kInitialStepNotFound},
    {Option::kMinStep, "MinStep", OptionKind::kNumberOrAutomatic, &messages::kMinStepNotFound},
    {Option::kMaxStep, "MaxStep", OptionKind::kNumberOrAutomatic, &messages::kMaxStepNotFound},
    {Option::kRelTol, "RelTol", OptionKind::kTolerance, &messages::kRelTolNotFound},
    {Option::kAbsTol, "AbsTol", OptionKind::kTolerance, &messages::kAbsTolNotFound},
    {Option::kMaxOrder, "MaxOrder", OptionKind::kNumberOrAutomatic, &messages::kMaxOrderNotFound},
    {Option::kInterSample, "InterSample", OptionKind::kInterSample, nullptr},
    // The model's form: false (or absent) calls it once per set, true once for all sets
    // (stacked_model.h).
    {Option::kVectorized, "Vectorized", OptionKind::kSwitch, nullptr},
}};

// A field's value when whoever builds the options (qx simulate, quarix.simulate) is given none:
// automatic steps and order, RelTol 1e-3, AbsTol 1e-6, zero-order hold, one call per set. The
// solver has none: it is always named.
using OptionValue = std::variant<std::string_view, double, bool>;
constexpr std::optional<OptionValue> usualValue(const OptionField& field) {
  switch (field.kind) {
    case OptionKind::kSolverName:
      return std::nullopt;
    case OptionKind::kNumberOrAutomatic:
      return OptionValue(std::string_view("auto"));
    case OptionKind::kTolerance:
      return OptionValue(field.option == Option::kRelTol ? 1e-3 : 1e-6);
    case OptionKind::kInterSample:
      return OptionValue(std::string_view("zoh"));
    case OptionKind::kSwitch:
      return OptionValue(false);
  }
  return std::nullopt;
}

constexpr const OptionField& optionField(Option option) {
  return kOptionFields[static_cast<std::size_t>(option)];
}

static_assert(
    [] {
      for (std::size_t i = 0; i < kOptionFields.size(); ++i) {
        if (static_cast<std::size_t>(kOptionFields[i].option) != i) return false;
      }
      return true;
    }(),
    "kOptionFields is in the order of Option");

}  // namespace odestepper
