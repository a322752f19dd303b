// Test helpers for odestepper: option structures, parameter cells, data matrices and interpreted
// models registered with a host, so that each test states only what it varies.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "odestepper/option_fields.h"
#include "quarix/host.h"
#include "quarix/testing.h"

namespace odestepper::testing {

using quarix::Value;

// Field name and value; an empty value leaves the field out. Copyable, so that lists of fields
// can be written in braces; the value is moved out once, by structOf().
struct Field {
  Field(std::string fieldName, Value fieldValue)
      : name(std::move(fieldName)), value(std::make_shared<Value>(std::move(fieldValue))) {}
  std::string name;
  std::shared_ptr<Value> value;
};

inline Value structOf(const std::vector<Field>& fields) {
  Value options(vqCreateStructMatrix(1, 1, 0, nullptr));
  for (const auto& field : fields) {
    if (*field.value) {
      vqSetField(options.get(), std::size_t{0}, field.name.c_str(), field.value->release());
    }
  }
  return options;
}

// Continuous options for solver: every field of the table but InterSample, steps automatic,
// RelTol 1e-6 and AbsTol 1e-8; overrides replace or (null) remove one, or add InterSample.
inline Value optionsFor(const std::string& solver, std::vector<Field> overrides = {}) {
  std::vector<Field> fields;
  for (const OptionField& field : kOptionFields) {
    switch (field.kind) {
      case OptionKind::kSolverName:
        fields.emplace_back(field.name, quarix::testing::text(solver));
        break;
      case OptionKind::kNumberOrAutomatic:
        fields.emplace_back(field.name, quarix::testing::text("auto"));
        break;
      case OptionKind::kTolerance:
        fields.emplace_back(field.name,
                            quarix::testing::scalar(field.option == Option::kRelTol ? 1e-6 : 1e-8));
        break;
      case OptionKind::kInterSample:
      case OptionKind::kSwitch:
        break;
    }
  }
  for (const auto& override : overrides) {
    bool replaced = false;
    for (auto& field : fields) {
      if (field.name == override.name) {
        field = override;
        replaced = true;
      }
    }
    if (!replaced) fields.push_back(override);
  }
  return structOf(fields);
}

// An np x nsets cell of scalars, given column by column (one inner vector per set).
inline Value parameterCell(const std::vector<std::vector<double>>& sets) {
  const size_t np = sets.empty() ? 0 : sets[0].size();
  Value cell(vqCreateCellMatrix(np, sets.size()));
  for (size_t s = 0; s < sets.size(); ++s) {
    for (size_t i = 0; i < np; ++i) {
      vqSetCell(cell.get(), static_cast<int>(s * np + i), vqCreateDoubleScalar(sets[s][i]));
    }
  }
  return cell;
}

inline Value emptyCell() { return Value(vqCreateCellMatrix(0, 0)); }
inline Value emptyMatrix() { return Value(vqCreateDoubleMatrix(0, 0, vqREAL)); }

// An m x columns double matrix from rows.
inline Value matrixOf(const std::vector<std::vector<double>>& rows) {
  const size_t m = rows.size();
  const size_t n = m == 0 ? 0 : rows[0].size();
  Value value(vqCreateDoubleMatrix(m, n, vqREAL));
  for (size_t r = 0; r < m; ++r) {
    for (size_t c = 0; c < n; ++c) vqGetPr(value.get())[c * m + r] = rows[r][c];
  }
  return value;
}

// A column of the time grid with no inputs.
inline Value timesOf(const std::vector<double>& times) {
  std::vector<std::vector<double>> rows;
  for (double t : times) rows.push_back({t});
  return matrixOf(rows);
}

inline double at(const vqArray* value, size_t row, size_t column) {
  return vqGetPr(value)[column * vqGetM(value) + row];
}

// What an interpreted model sees at one call.
struct ModelArguments {
  double t;
  std::vector<double> x;
  std::vector<double> u;
  std::vector<double> parameters;  // first element of each
  int nrhs;
};

// An interpreted model: f(arguments, dx, y) fills the derivative (nx values) and outputs.
using ModelFunction =
    std::function<void(const ModelArguments&, std::vector<double>& dx, std::vector<double>& y)>;

inline void registerModel(quarix::Host& host, const std::string& name, size_t ny, ModelFunction f) {
  host.registerFunction(name, [ny, f](int, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
    ModelArguments a;
    a.nrhs = nrhs;
    a.t = vqGetScalar(prhs[0]);
    const double* x = vqGetPr(prhs[1]);
    a.x.assign(x, x + vqGetNumberOfElements(prhs[1]));
    const double* u = vqGetPr(prhs[2]);
    a.u.assign(u, u + vqGetNumberOfElements(prhs[2]));
    for (int i = 3; i < nrhs - 1; ++i) a.parameters.push_back(vqGetScalar(prhs[i]));
    std::vector<double> dx(a.x.size(), 0.0);
    std::vector<double> y(ny, 0.0);
    f(a, dx, y);
    plhs[0] = vqCreateDoubleMatrix(dx.size(), 1, vqREAL);
    plhs[1] = vqCreateDoubleMatrix(y.size(), 1, vqREAL);
    for (size_t i = 0; i < dx.size(); ++i) vqGetPr(plhs[0])[i] = dx[i];
    for (size_t i = 0; i < y.size(); ++i) vqGetPr(plhs[1])[i] = y[i];
  });
}

// x' = a x + b u(1) for every state, y = x, parameters a and b.
inline void registerLinearModel(quarix::Host& host, const std::string& name) {
  registerModel(host, name, 1, [](const ModelArguments& a, auto& dx, auto& y) {
    const double u = a.u.empty() ? 0.0 : a.u[0];
    for (size_t i = 0; i < a.x.size(); ++i) dx[i] = a.parameters[0] * a.x[i] + a.parameters[1] * u;
    y[0] = a.x.empty() ? 0.0 : a.x[0];
  });
}

// The time bound of a case that once hung: past it the test binary ends at once, naming the case,
// instead of running into the test timeout.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds bound)
      : thread_([this, what = std::move(what), bound] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, bound, [this] { return finished_; })) {
            std::fprintf(stderr, "hung for more than %llds: %s\n",
                         static_cast<long long>(bound.count()), what.c_str());
            std::_Exit(124);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;  // last: it starts once the rest is built
};

// odestepper(model, x0, options, data, parameters, aux) with three outputs.
inline quarix::CallResult simulate(quarix::Host& host, const std::string& model, Value x0,
                                   Value options, Value data, Value parameters,
                                   Value aux = emptyCell(), int nargout = 3) {
  return host.call(
      "odestepper",
      quarix::testing::values(quarix::testing::text(model), std::move(x0), std::move(options),
                              std::move(data), std::move(parameters), std::move(aux)),
      nargout);
}

}  // namespace odestepper::testing
