// The user's model as odestepper calls it. ModelBinding finds the model: a compiled model file
// <name>.voka64 on the host's search path, loaded and called directly through its vokFunction (or
// _vokFunction), else a host function of that name called through the host (vokCallQuarix).
// ModelCall holds the argument and result values of the model-call protocol, in one of two forms:
//
//   [dx or next x, y] = model(t, x, u, p1, ..., pnp, aux)   per set: x nx x 1, one call per set
//   [dX or next X, Y] = model(t, X, u, P, aux)              all sets: X nx x nsets, P np x nsets
//
// In the all-sets form P is a double matrix when every parameter is a real double scalar, else the
// parameter cell itself; results hold nx and ny values per set, column by column.
//
//   ModelBinding model("mymodel");
//   ModelCall call(model, ModelForm::kPerSet, {nx, nsets, nu}, parameters, aux);
//   call.time()[0] = t;  ...states(), inputs()...
//   call.useParameterSet(s);
//   call.invoke();            // raises the model's error, or kInvalidModelResult
//   read call.stateResult(), call.outputResult(); call.releaseResults();
//
// Owns everything it creates: the loaded file (unloaded by ~ModelBinding), the argument values
// and the results (destroyed by ~ModelCall, also when an error unwinds). The argument values are
// lent to the model for the call object's life, as the host lends every call's inputs: a model
// that keeps one (in a cell of its own) keeps a copy, one that destroys one destroys nothing, and
// results that are arguments handed back are not destroyed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "quarix/extension.h"
#include "quarix/internal/call_arena.h"
#include "quarix/util.h"

namespace odestepper {

class ModelBinding {
 public:
  // Searches the current search path for the first <name>.voka64 and binds it; a file that is
  // missing, does not load or has no entry point leaves the model to the interpreter.
  explicit ModelBinding(std::string name);
  ~ModelBinding();
  ModelBinding(const ModelBinding&) = delete;
  ModelBinding& operator=(const ModelBinding&) = delete;

  bool isCompiled() const { return entry_ != nullptr; }
  // The model name, or the full path of the compiled model file once one is found.
  const std::string& nameBuffer() const { return nameBuffer_; }
  // One model call with host-entry conventions; results are the caller's. Whatever a compiled
  // model throws comes back as a host error (the model's identifier and text, or kModelError),
  // so that no exception of the model's own file is in flight once the file is unloaded.
  void call(int nlhs, vqArray* plhs[], int nrhs, vqArray* prhs[]) const;

 private:
  std::string name_;
  std::string nameBuffer_;
  utLibrary library_ = nullptr;
  vokFunctionType entry_ = nullptr;
};

enum class ModelForm {
  kPerSet,   // one call per set (the default)
  kAllSets,  // one call for all sets (option Vectorized)
};

struct ModelCallShape {
  std::size_t nx;     // states per set
  std::size_t nsets;  // parameter sets
  std::size_t nu;     // inputs
};

class ModelCall {
 public:
  // model is borrowed and must outlive the call object; parameters (np x nsets cell) and
  // auxiliary (cell) are only read here: the call object keeps duplicates of them. Throws
  // bqvrException(bqvrErrorMemoryAllocationFailure) when the argument values cannot be created.
  ModelCall(const ModelBinding& model, ModelForm form, ModelCallShape shape,
            const vqArray* parameters, const vqArray* auxiliary);
  ~ModelCall();
  ModelCall(const ModelCall&) = delete;
  ModelCall& operator=(const ModelCall&) = delete;

  ModelForm form() const { return form_; }
  double* time() { return dataOf(arguments_[0]); }
  // nx values per set the call covers: one set, or all of them.
  double* states() { return dataOf(arguments_[1]); }
  const double* states() const { return dataOf(arguments_[1]); }
  double* inputs() { return dataOf(arguments_[2]); }
  // Makes the parameter arguments those of column set of the parameter cell: when every
  // parameter is a real double scalar, np values of the call's own that take the set's numbers;
  // else duplicates of the cell's values, made once per set when the call object is built.
  // Arguments are inputs, which no model may change, so each call sees values equal to the cell's
  // without duplicating them again. Per-set form only.
  void useParameterSet(std::size_t set);

  // Calls the model. The first call fixes the output count; every call must return nx state
  // values and that many outputs per set covered as real doubles, else kInvalidModelResult
  // (results released).
  void invoke();
  bool hasResults() const { return results_[0] != nullptr; }
  const double* stateResult() const { return dataOf(results_[0]); }
  const double* outputResult() const { return dataOf(results_[1]); }
  // Outputs per set (ny).
  std::size_t outputCount() const { return outputCount_.value_or(0); }
  void releaseResults();

 private:
  // The data pointer, read in place: the call is made millions of times a simulation.
  static double* dataOf(const vqArray* value) { return static_cast<double*>(value->data); }
  void checkResults();
  void destroyArguments();
  void lendArguments();
  // Whether the parameter slots hold values of the call's own (P, or the scalars' values) rather
  // than one set's duplicates at a time.
  bool ownsParameterArguments() const {
    return form_ == ModelForm::kAllSets || !scalarParameters_.empty();
  }
  void createPerSetParameters(const vqArray* parameters);
  // P of the all-sets form: a double matrix of the cell's scalars, else a duplicate of the cell.
  static vqArray* createParameterMatrix(const vqArray* parameters, std::size_t nsets);

  const ModelBinding& model_;
  ModelForm form_;
  std::size_t nx_;
  std::size_t columns_;                        // sets one call covers
  std::size_t np_;                             // parameter arguments: np per set, or P alone
  std::vector<vqArray*> arguments_;            // t, x, u, parameter arguments, aux
  std::vector<vqArray*> parameterDuplicates_;  // per set: the cell's values, column by column
  std::vector<double> scalarParameters_;       // or, when they are all real scalars, the numbers
  std::vector<const vqArray*> lentValues_;     // every argument value of every call
  std::optional<quarix::internal::BorrowedInputs> lent_;
  vqArray* results_[2] = {nullptr, nullptr};
  std::optional<std::size_t> outputCount_;
};

}  // namespace odestepper
