// The block adaptor: the ss* calls of quarix/sim/block.h over the simulator's block record.
#include <cstring>
#include <limits>

#include "adaptor_block.h"
#include "element_convert.h"
#include "quarix/sim_errors.h"

namespace quarix::sim::detail {

bool AlignedBuffer::allocate(size_t bytes) {
  const size_t size = bytes == 0 ? 1 : bytes;
  auto* memory =
      static_cast<std::byte*>(::operator new[](size, std::align_val_t(64), std::nothrow));
  if (memory == nullptr) return false;
  std::memset(memory, 0, size);
  data_.reset(memory);
  size_ = bytes;
  return true;
}

int Port::width() const {
  if (dims.empty()) return sysobj::DYNAMICALLY_SIZED;
  long long product = 1;
  for (int d : dims) product *= d;
  return static_cast<int>(product);
}

}  // namespace quarix::sim::detail

void sysobj::SysObjAdaptorBlock::fail(const std::string& identifier, const std::string& text) {
  if (!error) error = quarix::sim::detail::Diagnostic{name, identifier, text};
}

namespace sysobj {
namespace {

using quarix::sim::detail::Phase;
using quarix::sim::detail::Port;
namespace errors = quarix::host_errors::sim;

constexpr int kMaxCount = 1024;

Port* port(SysObjAdaptorBlock* S, std::vector<Port>& ports, int index, const char* kind,
           const char* call) {
  if (S == nullptr) return nullptr;
  if (index < 0 || index >= static_cast<int>(ports.size())) {
    S->fail(errors::badBlockCallPort(S->name, call, kind, index, ports.size()));
    return nullptr;
  }
  return &ports[index];
}

Port* input(SysObjAdaptorBlock* S, int index, const char* call) {
  return S == nullptr ? nullptr : port(S, S->inputs, index, "input", call);
}
Port* output(SysObjAdaptorBlock* S, int index, const char* call) {
  return S == nullptr ? nullptr : port(S, S->outputs, index, "output", call);
}

// Port shapes may change until the run starts; from then on buffers are fixed.
bool shapeChangeAllowed(SysObjAdaptorBlock* S, const char* call) {
  if (S->phase != Phase::Running) return true;
  S->fail(errors::badBlockCallRunning(S->name, call));
  return false;
}

bool setCount(SysObjAdaptorBlock* S, int count, const char* call) {
  if (S == nullptr) return false;
  if (count < 0 || count > kMaxCount) {
    S->fail(errors::badBlockCallCount(S->name, call, count));
    return false;
  }
  return shapeChangeAllowed(S, call);
}

bool setDimensions(SysObjAdaptorBlock* S, Port* target, const DimsInfo_tag* info,
                   const char* call) {
  if (target == nullptr || !shapeChangeAllowed(S, call)) return false;
  if (info == nullptr) {
    S->fail(errors::badBlockCallNoDims(S->name, call));
    return false;
  }
  if (info->width == DYNAMICALLY_SIZED || info->numDims == DYNAMICALLY_SIZED) {
    target->dims.clear();
    return true;
  }
  if (info->numDims < 1 || info->dims == nullptr) return false;
  std::vector<int> dims(info->dims, info->dims + info->numDims);
  long long product = 1;
  for (int d : dims) {
    if (d < 0) return false;
    product *= d;
    if (product > std::numeric_limits<int>::max()) return false;
  }
  if (product != info->width) return false;
  if (dims.size() > 2 && !S->allowsMoreThan2D) {
    S->fail(errors::badBlockCallDims(S->name, call, dims.size()));
    return false;
  }
  target->dims = std::move(dims);
  return true;
}

bool setDimensions(SysObjAdaptorBlock* S, Port* target, std::vector<int> dims, const char* call) {
  DimsInfo_tag info{1, static_cast<int>(dims.size()), dims.data()};
  for (int d : dims) {
    if (d == DYNAMICALLY_SIZED) info.width = DYNAMICALLY_SIZED;
    if (info.width != DYNAMICALLY_SIZED) info.width *= d;
  }
  return setDimensions(S, target, &info, call);
}

bool setDataType(SysObjAdaptorBlock* S, Port* target, int dataType, const char* call) {
  if (target == nullptr || !shapeChangeAllowed(S, call)) return false;
  if (dataType != DYNAMICALLY_TYPED && !S->run->dataTypes.isKnown(dataType)) {
    S->fail(errors::badBlockCallDataType(S->name, call, dataType));
    return false;
  }
  target->dataType = dataType;
  return true;
}

bool setSetting(SysObjAdaptorBlock* S, Port* target, int Port::*field, int value, int low,
                const char* call) {
  if (target == nullptr || !shapeChangeAllowed(S, call)) return false;
  if (value < low || value > 1) {
    S->fail(errors::badBlockCallSetting(S->name, call, value));
    return false;
  }
  target->*field = value;
  return true;
}

bool slotZero(SysObjAdaptorBlock* S, int slot, const char* call) {
  if (S == nullptr) return false;
  if (slot == 0) return true;
  S->fail(errors::badBlockCallSampleTime(S->name, call, slot));
  return false;
}

quarix::sim::detail::WorkVector* work(SysObjAdaptorBlock* S, int index, const char* call) {
  if (S == nullptr) return nullptr;
  if (index < 0 || index >= static_cast<int>(S->workVectors.size())) {
    S->fail(errors::badBlockCallWork(S->name, call, index));
    return nullptr;
  }
  return &S->workVectors[index];
}

bool workShapeAllowed(SysObjAdaptorBlock* S, const char* call) {
  if (S->phase == Phase::Sizes || S->phase == Phase::WorkWidths) return true;
  S->fail(errors::badBlockCallWorkPhase(S->name, call));
  return false;
}

}  // namespace

const vqArray* ssGetBlockParam(SysObjAdaptorBlock* S, int index) {
  if (S == nullptr || index < 0 || index >= static_cast<int>(S->parameters.size())) return nullptr;
  return S->parameters[index];
}

int ssGetNumBlockParams(SysObjAdaptorBlock* S) {
  return S == nullptr ? 0 : static_cast<int>(S->parameters.size());
}

bool registerBlockParams(SysObjAdaptorBlock* S, int count) {
  if (S == nullptr) return false;
  if (count != static_cast<int>(S->parameters.size())) {
    S->fail(errors::badParameterCount(S->name, count, S->parameters.size()));
    return false;
  }
  S->tunable.assign(count, true);
  return true;
}

bool ssSetBlockParamTunable(SysObjAdaptorBlock* S, int index, int tunable) {
  if (S == nullptr) return false;
  if (index < 0 || index >= static_cast<int>(S->tunable.size())) {
    S->fail(errors::badBlockCallTunable(S->name, index));
    return false;
  }
  S->tunable[index] = tunable != 0;
  return true;
}

bool ssSetBlockParamNotTunable(SysObjAdaptorBlock* S, int index) {
  return ssSetBlockParamTunable(S, index, 0);
}

bool ssSetNumInputPorts(SysObjAdaptorBlock* S, int count) {
  if (!setCount(S, count, "ssSetNumInputPorts")) return false;
  S->inputs = std::vector<Port>(count);
  return true;
}

bool ssSetNumOutputPorts(SysObjAdaptorBlock* S, int count) {
  if (!setCount(S, count, "ssSetNumOutputPorts")) return false;
  S->outputs = std::vector<Port>(count);
  return true;
}

bool ssSetNumDWork(SysObjAdaptorBlock* S, int count) {
  if (!setCount(S, count, "ssSetNumDWork") || !workShapeAllowed(S, "ssSetNumDWork")) return false;
  S->workVectors = std::vector<quarix::sim::detail::WorkVector>(count);
  return true;
}

bool ssSetNumRunTimeParams(SysObjAdaptorBlock* S, int count) {
  if (!setCount(S, count, "ssSetNumRunTimeParams") ||
      !workShapeAllowed(S, "ssSetNumRunTimeParams")) {
    return false;
  }
  S->runTimeParameters = std::vector<quarix::sim::detail::RunTimeParameter>(count);
  return true;
}

int ssGetNumInputPorts(SysObjAdaptorBlock* S) {
  return S == nullptr ? 0 : static_cast<int>(S->inputs.size());
}
int ssGetNumOutputPorts(SysObjAdaptorBlock* S) {
  return S == nullptr ? 0 : static_cast<int>(S->outputs.size());
}

const DimsInfo_tag* getDefaultDimensionInfo() {
  static const DimsInfo_tag dynamic{DYNAMICALLY_SIZED, DYNAMICALLY_SIZED, nullptr};
  return &dynamic;
}

bool ssSetInputPortDimensionInfo(SysObjAdaptorBlock* S, int p, const DimsInfo_tag* info) {
  const char* call = "ssSetInputPortDimensionInfo";
  return setDimensions(S, input(S, p, call), info, call);
}
bool ssSetInputPortWidth(SysObjAdaptorBlock* S, int p, int width) {
  const char* call = "ssSetInputPortWidth";
  return setDimensions(S, input(S, p, call), std::vector<int>{width}, call);
}
bool ssSetInputPortMatrixDimensions(SysObjAdaptorBlock* S, int p, int rows, int columns) {
  const char* call = "ssSetInputPortMatrixDimensions";
  return setDimensions(S, input(S, p, call), std::vector<int>{rows, columns}, call);
}
bool ssSetInputPortDataType(SysObjAdaptorBlock* S, int p, int dataType) {
  const char* call = "ssSetInputPortDataType";
  return setDataType(S, input(S, p, call), dataType, call);
}
bool ssSetInputPortFrameData(SysObjAdaptorBlock* S, int p, int frameData) {
  const char* call = "ssSetInputPortFrameData";
  return setSetting(S, input(S, p, call), &Port::frameData, frameData, -1, call);
}
bool ssSetInputPortComplexSignal(SysObjAdaptorBlock* S, int p, int complexity) {
  const char* call = "ssSetInputPortComplexSignal";
  return setSetting(S, input(S, p, call), &Port::complexity, complexity, -1, call);
}
bool ssSetInputPortRequiredContiguous(SysObjAdaptorBlock* S, int p, int contiguous) {
  const char* call = "ssSetInputPortRequiredContiguous";
  return setSetting(S, input(S, p, call), &Port::requiredContiguous, contiguous, 0, call);
}
bool ssSetInputPortDirectFeedThrough(SysObjAdaptorBlock* S, int p, int feedThrough) {
  const char* call = "ssSetInputPortDirectFeedThrough";
  return setSetting(S, input(S, p, call), &Port::directFeedThrough, feedThrough, 0, call);
}
bool ssSetInputPortOptimOpts(SysObjAdaptorBlock* S, int p, int options) {
  Port* target = input(S, p, "ssSetInputPortOptimOpts");
  if (target != nullptr) target->optimOpts = options;
  return target != nullptr;
}

bool ssSetOutputPortDimensionInfo(SysObjAdaptorBlock* S, int p, const DimsInfo_tag* info) {
  const char* call = "ssSetOutputPortDimensionInfo";
  return setDimensions(S, output(S, p, call), info, call);
}
bool ssSetOutputPortWidth(SysObjAdaptorBlock* S, int p, int width) {
  const char* call = "ssSetOutputPortWidth";
  return setDimensions(S, output(S, p, call), std::vector<int>{width}, call);
}
bool ssSetOutputPortMatrixDimensions(SysObjAdaptorBlock* S, int p, int rows, int columns) {
  const char* call = "ssSetOutputPortMatrixDimensions";
  return setDimensions(S, output(S, p, call), std::vector<int>{rows, columns}, call);
}
bool ssSetOutputPortDataType(SysObjAdaptorBlock* S, int p, int dataType) {
  const char* call = "ssSetOutputPortDataType";
  return setDataType(S, output(S, p, call), dataType, call);
}
bool ssSetOutputPortFrameData(SysObjAdaptorBlock* S, int p, int frameData) {
  const char* call = "ssSetOutputPortFrameData";
  return setSetting(S, output(S, p, call), &Port::frameData, frameData, -1, call);
}
bool ssSetOutputPortComplexSignal(SysObjAdaptorBlock* S, int p, int complexity) {
  const char* call = "ssSetOutputPortComplexSignal";
  return setSetting(S, output(S, p, call), &Port::complexity, complexity, -1, call);
}
bool ssSetOutputPortOptimOpts(SysObjAdaptorBlock* S, int p, int options) {
  Port* target = output(S, p, "ssSetOutputPortOptimOpts");
  if (target != nullptr) target->optimOpts = options;
  return target != nullptr;
}

bool ssGetInputPortConnected(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortConnected");
  return target != nullptr && target->source != nullptr;
}
const void* ssGetInputPortSignal(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortSignal");
  return target == nullptr ? nullptr : target->signal;
}
const int* ssGetInputPortDimensions(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortDimensions");
  return target == nullptr || !target->isSized() ? nullptr : target->dims.data();
}
int ssGetInputPortNumDimensions(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortNumDimensions");
  if (target == nullptr) return 0;
  return target->isSized() ? static_cast<int>(target->dims.size()) : DYNAMICALLY_SIZED;
}
int ssGetInputPortWidth(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortWidth");
  return target == nullptr ? 0 : target->width();
}
int ssGetInputPortDataType(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortDataType");
  return target == nullptr ? DYNAMICALLY_TYPED : target->dataType;
}
int ssGetInputPortFrameData(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortFrameData");
  return target == nullptr ? FRAME_INHERITED : target->frameData;
}
int ssGetInputPortComplexSignal(SysObjAdaptorBlock* S, int p) {
  const Port* target = input(S, p, "ssGetInputPortComplexSignal");
  return target == nullptr ? COMPLEX_INHERITED : target->complexity;
}
void* ssGetOutputPortSignal(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortSignal");
  return target == nullptr ? nullptr : target->buffer.data();
}
const int* ssGetOutputPortDimensions(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortDimensions");
  return target == nullptr || !target->isSized() ? nullptr : target->dims.data();
}
int ssGetOutputPortNumDimensions(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortNumDimensions");
  if (target == nullptr) return 0;
  return target->isSized() ? static_cast<int>(target->dims.size()) : DYNAMICALLY_SIZED;
}
int ssGetOutputPortWidth(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortWidth");
  return target == nullptr ? 0 : target->width();
}
int ssGetOutputPortDataType(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortDataType");
  return target == nullptr ? DYNAMICALLY_TYPED : target->dataType;
}
int ssGetOutputPortFrameData(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortFrameData");
  return target == nullptr ? FRAME_INHERITED : target->frameData;
}
int ssGetOutputPortComplexSignal(SysObjAdaptorBlock* S, int p) {
  const Port* target = output(S, p, "ssGetOutputPortComplexSignal");
  return target == nullptr ? COMPLEX_INHERITED : target->complexity;
}

bool ssSetNumSampleTimes(SysObjAdaptorBlock* S, int count) {
  if (S == nullptr) return false;
  if (count != 1) {
    S->fail(errors::badBlockCallSetting(S->name, "ssSetNumSampleTimes", count));
    return false;
  }
  S->numSampleTimes = count;
  return true;
}
bool ssSetSampleTime(SysObjAdaptorBlock* S, int slot, double sampleTime) {
  if (!slotZero(S, slot, "ssSetSampleTime")) return false;
  S->sampleTime = sampleTime;
  return true;
}
bool ssSetOffsetTime(SysObjAdaptorBlock* S, int slot, double offset) {
  if (!slotZero(S, slot, "ssSetOffsetTime")) return false;
  S->offsetTime = offset;
  return true;
}
double ssGetSampleTime(SysObjAdaptorBlock* S, int slot) {
  return slotZero(S, slot, "ssGetSampleTime") ? S->sampleTime : 0.0;
}
double ssGetOffsetTime(SysObjAdaptorBlock* S, int slot) {
  return slotZero(S, slot, "ssGetOffsetTime") ? S->offsetTime : 0.0;
}
void ssSetModelReferenceSampleTimeInheritanceRule(SysObjAdaptorBlock* S, int rule) {
  if (S != nullptr) S->sampleTimeInheritanceRule = rule;
}

bool ssSetDWorkName(SysObjAdaptorBlock* S, int index, const char* name) {
  auto* vector = work(S, index, "ssSetDWorkName");
  if (vector == nullptr || name == nullptr) return false;
  vector->name = name;
  return true;
}
bool ssSetDWorkWidth(SysObjAdaptorBlock* S, int index, int width) {
  auto* vector = work(S, index, "ssSetDWorkWidth");
  if (vector == nullptr || !workShapeAllowed(S, "ssSetDWorkWidth")) return false;
  if (width < 1) {
    S->fail(errors::badBlockCallWorkSetting(S->name, "ssSetDWorkWidth", index,
                                            "the width " + std::to_string(width)));
    return false;
  }
  vector->width = width;
  return true;
}
bool ssSetDWorkDataType(SysObjAdaptorBlock* S, int index, int dataType) {
  auto* vector = work(S, index, "ssSetDWorkDataType");
  if (vector == nullptr || !workShapeAllowed(S, "ssSetDWorkDataType")) return false;
  if (!S->run->dataTypes.isKnown(dataType)) {
    S->fail(errors::badBlockCallWorkSetting(S->name, "ssSetDWorkDataType", index,
                                            "the data type " + std::to_string(dataType)));
    return false;
  }
  vector->dataType = dataType;
  return true;
}
int ssGetNumDWork(SysObjAdaptorBlock* S) {
  return S == nullptr ? 0 : static_cast<int>(S->workVectors.size());
}
int ssGetDWorkWidth(SysObjAdaptorBlock* S, int index) {
  auto* vector = work(S, index, "ssGetDWorkWidth");
  return vector == nullptr ? 0 : vector->width;
}
void* ssGetDWork(SysObjAdaptorBlock* S, int index) {
  auto* vector = work(S, index, "ssGetDWork");
  return vector == nullptr ? nullptr : vector->data.data();
}

bool ConvertDTypeAndCreateRTP(SysObjAdaptorBlock* S, const void* data, int numDims, const int* dims,
                              int dataType, int complexity, int index, const char* name,
                              int targetDataType, int targetComplexity, int, int, const void*) {
  if (S == nullptr) return false;
  const auto refuse = [&](const std::string& why) {
    S->fail(errors::badBlockCallRunTimeParameter(S->name, index, why));
    return false;
  };
  if (index < 0 || index >= static_cast<int>(S->runTimeParameters.size())) {
    return refuse("the index is beyond the count of ssSetNumRunTimeParams");
  }
  if (numDims < 0 || (numDims > 0 && dims == nullptr) || complexity != targetComplexity) {
    return refuse("inconsistent dimensions or complexity");
  }
  size_t count = complexity != 0 ? 2 : 1;
  for (int i = 0; i < numDims; ++i) {
    if (dims[i] < 0) {
      return refuse("a negative dimension");
    }
    count *= static_cast<size_t>(dims[i]);
  }
  const auto& types = S->run->dataTypes;
  const bool sameType = dataType == targetDataType && types.isKnown(dataType);
  const bool builtIns = dataType >= 0 && dataType <= SS_BOOLEAN && targetDataType >= 0 &&
                        targetDataType <= SS_BOOLEAN;
  if (!sameType && !builtIns) {
    return refuse("the simulator cannot convert " + types.name(dataType) + " to " +
                  types.name(targetDataType));
  }
  if (count > 0 && data == nullptr) {
    return refuse("no data");
  }
  auto& parameter = S->runTimeParameters[index];
  if (!parameter.data.allocate(count * types.elementSize(targetDataType))) {
    S->fail(errors::outOfMemory("run-time parameter " + std::to_string(index), S->name));
    return false;
  }
  parameter.name = name != nullptr ? name : "";
  if (sameType) {
    if (count > 0) std::memcpy(parameter.data.data(), data, parameter.data.size());
  } else {
    quarix::sim::detail::convertElements(dataType, data, targetDataType, parameter.data.data(),
                                         count);
  }
  return true;
}

void* GetRTPDataPtr(SysObjAdaptorBlock* S, int index) {
  if (S == nullptr || index < 0 || index >= static_cast<int>(S->runTimeParameters.size())) {
    return nullptr;
  }
  return S->runTimeParameters[index].data.data();
}

void ssSetSimStateCompliance(SysObjAdaptorBlock* S, int compliance) {
  if (S != nullptr) S->simStateCompliance = compliance;
}
void ssSetOptions(SysObjAdaptorBlock* S, std::uint32_t options) {
  if (S != nullptr) S->options = options;
}
void ssAllowSignalsWithMoreThan2D(SysObjAdaptorBlock* S) {
  if (S != nullptr) S->allowsMoreThan2D = true;
}
void ssSetZEBCG(SysObjAdaptorBlock* S, int generatesCode) {
  if (S != nullptr) S->generatesCode = generatesCode != 0;
}

void ssGetSimMode(SysObjAdaptorBlock* S, SS_SimMode* mode) {
  if (S != nullptr && mode != nullptr) *mode = S->run->mode;
}
void ssGetDataTypeOverride(SysObjAdaptorBlock* S, DataTypeOverride* setting) {
  if (S != nullptr && setting != nullptr) *setting = S->run->dataTypeOverride;
}
void ssGetDataTypeOverrideAppliesTo(SysObjAdaptorBlock* S, DataTypeOverrideAppliesTo* appliesTo) {
  if (S != nullptr && appliesTo != nullptr) *appliesTo = S->run->overrideAppliesTo;
}
bool ssZEBGenIsCodeGen(SysObjAdaptorBlock* S) { return S != nullptr && S->run->generatingCode; }
const char* ssGetErrorStatus(SysObjAdaptorBlock* S) {
  return S != nullptr && S->error ? S->error->text.c_str() : nullptr;
}
const char* ssGetBlockName(SysObjAdaptorBlock* S) { return S == nullptr ? "" : S->name.c_str(); }

}  // namespace sysobj
