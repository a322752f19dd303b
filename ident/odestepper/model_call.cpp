#include "model_call.h"

#include <algorithm>
#include <new>
#include <utility>

#include "fl/except.h"
#include "odestepper/messages.h"
#include "quarix/host.h"
#include "quarix/search_path.h"
#include "quarix/solver/error.h"

namespace odestepper {
namespace {

// The first <name><module suffix> along the current search path, or nothing.
std::optional<std::string> findModelFile(const std::string& name) {
  qpPath* path = qpLookupPath(qpGetCurrentPathname().c_str());
  const char* extensions[] = {quarix::kModuleSuffix};
  qpSearch* search = qpCreateAllSearch(path, name.c_str(), extensions, 1, 1, 0);
  std::string file;
  const bool found = qpFindNextFile(search, nullptr, file);
  qpDestroySearch(search);
  qpDestroyPath(path);
  if (!found) return std::nullopt;
  return file;
}

vqArray* requireCreated(vqArray* value) {
  if (value == nullptr) throw bqvrException(bqvrErrorMemoryAllocationFailure);
  return value;
}

// What the exception in flight says, as odestepper reports it: a user error keeps its identifier
// and text; anything else becomes kModelError with its text.
struct ModelError {
  std::string identifier;
  std::string text;
};

ModelError describeModelException() {
  try {
    throw;
  } catch (const fl::except::IUserException& error) {
    std::string identifier = error.GetIdentifier();
    if (identifier.empty()) identifier = messages::kModelError.identifier;
    return {std::move(identifier), fl::i18n::to_string(error.ToUstringImpl())};
  } catch (const std::bad_alloc&) {
    return {messages::kOutOfMemory.identifier, messages::kOutOfMemory.text};
  } catch (const std::exception& error) {
    return {messages::kModelError.identifier, error.what()};
  } catch (...) {
    return {messages::kModelError.identifier, messages::kModelError.text};
  }
}

bool isRealDouble(const vqArray* value) {
  return value != nullptr && value->classId == vqDOUBLE_CLASS && !vqIsComplex(value);
}

bool isRealDoubleWithCount(const vqArray* value, std::size_t count) {
  return isRealDouble(value) && vqGetNumberOfElements(value) == count;
}

bool holdsOnlyRealScalars(const vqArray* cell) {
  const std::size_t count = vqGetNumberOfElements(cell);
  for (std::size_t i = 0; i < count; ++i) {
    if (!isRealDoubleWithCount(vqGetCell(cell, i), 1)) return false;
  }
  return true;
}

}  // namespace

ModelBinding::ModelBinding(std::string name) : name_(std::move(name)), nameBuffer_(name_) {
  const std::optional<std::string> file = findModelFile(name_);
  if (!file) return;
  nameBuffer_ = *file;
  bool failed = true;
  library_ = utLoadLibrary(file->c_str(), &failed);
  if (failed) return;
  void* entry = utFindSymbolInLibrary(library_, "vokFunction");
  if (entry == nullptr) entry = utFindSymbolInLibrary(library_, "_vokFunction");
  entry_ = reinterpret_cast<vokFunctionType>(entry);
}

ModelBinding::~ModelBinding() {
  entry_ = nullptr;
  utUnloadLibrary(library_);
}

void ModelBinding::call(int nlhs, vqArray* plhs[], int nrhs, vqArray* prhs[]) const {
  if (entry_ != nullptr) {
    std::optional<ModelError> failure;  // built only on failure: this runs at every model call
    try {
      entry_(nlhs, plhs, nrhs, const_cast<const vqArray**>(prhs));
      return;
    } catch (...) {
      failure = describeModelException();
    }
    // The model's exception, whose type may live in the model's file, ended with the handler while
    // the file is loaded; what unwinds from here on is the host's error, which outlives the file.
    vokErrMsgIdAndTxt(failure->identifier.c_str(), "%s", failure->text.c_str());
  }
  // The host finds functions by name, never by file path, so a file that could not be bound is
  // called by its model name.
  vokCallQuarix(nlhs, plhs, nrhs, prhs, name_.c_str());
}

ModelCall::ModelCall(const ModelBinding& model, ModelForm form, ModelCallShape shape,
                     const vqArray* parameters, const vqArray* auxiliary)
    : model_(model),
      form_(form),
      nx_(shape.nx),
      columns_(form == ModelForm::kAllSets ? shape.nsets : 1),
      np_(form == ModelForm::kAllSets ? 1 : (vqIsEmpty(parameters) ? 0 : vqGetM(parameters))) {
  arguments_.assign(np_ + 4, nullptr);
  try {
    arguments_[0] = requireCreated(vqCreateDoubleMatrix(1, 1, vqREAL));
    arguments_[1] = requireCreated(vqCreateDoubleMatrix(nx_, columns_, vqREAL));
    arguments_[2] = requireCreated(vqCreateDoubleMatrix(1, shape.nu, vqREAL));
    arguments_[np_ + 3] = requireCreated(vqDuplicateArray(auxiliary));
    if (form == ModelForm::kAllSets) {
      arguments_[3] = requireCreated(createParameterMatrix(parameters, shape.nsets));
    } else {
      createPerSetParameters(parameters);
    }
    lendArguments();
  } catch (...) {
    destroyArguments();
    throw;
  }
}

void ModelCall::lendArguments() {
  lentValues_.assign(arguments_.begin(), arguments_.end());
  if (!ownsParameterArguments()) {
    // The parameter slots hold one set's duplicates at a time: all of them are lent instead.
    lentValues_.erase(lentValues_.begin() + 3, lentValues_.begin() + 3 + np_);
    lentValues_.insert(lentValues_.end(), parameterDuplicates_.begin(), parameterDuplicates_.end());
  }
  lent_.emplace(lentValues_);
}

void ModelCall::createPerSetParameters(const vqArray* parameters) {
  const std::size_t parameterCount = np_ == 0 ? 0 : vqGetNumberOfElements(parameters);
  if (parameterCount > 0 && holdsOnlyRealScalars(parameters)) {
    // One value per parameter, which takes each set's number in turn: the sets' numbers lie
    // together, where a thousand sets' duplicates would lie all over the heap.
    scalarParameters_.resize(parameterCount);
    for (std::size_t i = 0; i < parameterCount; ++i) {
      scalarParameters_[i] = vqGetScalar(vqGetCell(parameters, i));
    }
    for (std::size_t i = 0; i < np_; ++i) {
      arguments_[3 + i] = requireCreated(vqCreateDoubleMatrix(1, 1, vqREAL));
    }
    return;
  }
  parameterDuplicates_.assign(parameterCount, nullptr);
  for (std::size_t i = 0; i < parameterCount; ++i) {
    const vqArray* parameter = vqGetCell(parameters, i);
    parameterDuplicates_[i] = requireCreated(
        parameter != nullptr ? vqDuplicateArray(parameter) : vqCreateDoubleMatrix(0, 0, vqREAL));
  }
}

vqArray* ModelCall::createParameterMatrix(const vqArray* parameters, std::size_t nsets) {
  if (vqIsEmpty(parameters)) return vqCreateDoubleMatrix(0, nsets, vqREAL);
  if (!holdsOnlyRealScalars(parameters)) return vqDuplicateArray(parameters);
  const std::size_t count = vqGetNumberOfElements(parameters);
  vqArray* matrix = vqCreateDoubleMatrix(vqGetM(parameters), vqGetN(parameters), vqREAL);
  if (matrix == nullptr) return nullptr;
  for (std::size_t i = 0; i < count; ++i)
    vqGetPr(matrix)[i] = vqGetScalar(vqGetCell(parameters, i));
  return matrix;
}

ModelCall::~ModelCall() {
  releaseResults();
  destroyArguments();
}

void ModelCall::destroyArguments() {
  lent_.reset();
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    const bool isParameter = i >= 3 && i < 3 + np_;
    if (!isParameter || ownsParameterArguments()) vqDestroyArray(arguments_[i]);
  }
  for (vqArray* duplicate : parameterDuplicates_) vqDestroyArray(duplicate);
}

void ModelCall::useParameterSet(std::size_t set) {
  if (!scalarParameters_.empty()) {
    const double* values = scalarParameters_.data() + set * np_;
    for (std::size_t i = 0; i < np_; ++i) dataOf(arguments_[3 + i])[0] = values[i];
    return;
  }
  vqArray* const* duplicates = parameterDuplicates_.data() + set * np_;
  for (std::size_t i = 0; i < np_; ++i) arguments_[3 + i] = duplicates[i];
}

void ModelCall::invoke() {
  releaseResults();
  model_.call(2, results_, static_cast<int>(arguments_.size()), arguments_.data());
  checkResults();
}

void ModelCall::checkResults() {
  const bool outputsAreDoubles = isRealDouble(results_[1]);
  const std::size_t outputs = outputsAreDoubles ? vqGetNumberOfElements(results_[1]) : 0;
  const bool valid = isRealDoubleWithCount(results_[0], nx_ * columns_) && outputsAreDoubles &&
                     (outputCount_ ? outputs == *outputCount_ * columns_ : outputs % columns_ == 0);
  if (!valid) {
    releaseResults();
    raise(messages::kInvalidModelResult);
  }
  if (!outputCount_) outputCount_ = outputs / columns_;
}

// A compiled model called directly may hand back one of its arguments, which are lent and so
// not destroyed, or one value twice, which is destroyed once. The later result goes first: values
// are destroyed in the reverse order of their making, each the newest of its call's.
void ModelCall::releaseResults() {
  vqArray* state = std::exchange(results_[0], nullptr);
  vqArray* output = std::exchange(results_[1], nullptr);
  if (state == nullptr && output == nullptr) return;
  if (output != state) vqDestroyArray(output);
  vqDestroyArray(state);
}

}  // namespace odestepper
