// A block module for the simulator's tests. Dialog parameters: a behaviour text and a log file.
// Every callback appends "<block> <callback> mode=<m> codegen=<0|1>" to the log. The block has
// one dynamically sized input (direct feed-through) and one 1x2 double output: [1 while its work
// vector and run-time parameter stay where mdlStart found them, else 0; steps so far].
// Behaviours: "plain", "failAtStart", "failAtStep3" (mdlOutputs of the fourth step), "warn"
// (a warning at start), "failAtTerminate", "noFeedThrough" (the input is not direct feed-through),
// "fixedInput" (the input takes 3x3 uint8 only).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "quarix/extension.h"
#include "quarix/sim/block.h"
#include "quarix/sim/block_support.h"
#include "resource_core/messages.h"

using namespace sysobj;

namespace {

std::string parameterText(SysObjAdaptorBlock* S, int index) {
  const vqArray* value = ssGetBlockParam(S, index);
  return value != nullptr && vqIsChar(value) ? fl::i18n::to_string(matrix::get_ustring(value)) : "";
}

void log(SysObjAdaptorBlock* S, const char* callback) {
  SS_SimMode mode = SS_SIMMODE_NORMAL;
  ssGetSimMode(S, &mode);
  if (FILE* file = std::fopen(parameterText(S, 1).c_str(), "a")) {
    std::fprintf(file, "%s %s mode=%d codegen=%d\n", ssGetBlockName(S), callback, mode,
                 ssZEBGenIsCodeGen(S) ? 1 : 0);
    std::fclose(file);
  }
}

bool is(SysObjAdaptorBlock* S, const char* behaviour) { return parameterText(S, 0) == behaviour; }

// Work vector 0 keeps the addresses mdlStart saw and the step count.
struct Memory {
  const void* scratch;
  const void* parameter;
  double steps;
};

Memory* memory(SysObjAdaptorBlock* S) { return static_cast<Memory*>(ssGetDWork(S, 0)); }

}  // namespace

QX_BLOCK_CALLBACK void mdlCheckParameters(SysObjAdaptorBlock* S) { log(S, "mdlCheckParameters"); }

QX_BLOCK_CALLBACK void mdlInitializeSizes(SysObjAdaptorBlock* S) {
  log(S, "mdlInitializeSizes");
  if (!registerBlockParams(S, 2)) return;
  if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 1)) return;
  ssAllowSignalsWithMoreThan2D(S);
  if (is(S, "fixedInput")) {
    ssSetInputPortMatrixDimensions(S, 0, 3, 3);
    ssSetInputPortDataType(S, 0, SS_UINT8);
  } else {
    ssSetInputPortDimensionInfo(S, 0, getDefaultDimensionInfo());
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
  }
  ssSetInputPortDirectFeedThrough(S, 0, is(S, "noFeedThrough") ? 0 : 1);
  ssSetOutputPortMatrixDimensions(S, 0, 1, 2);
  ssSetOutputPortDataType(S, 0, SS_DOUBLE);
  ssSetOutputPortComplexSignal(S, 0, 0);
  ssSetOutputPortFrameData(S, 0, 0);
  ssSetNumSampleTimes(S, 1);
  ssSetZEBCG(S, 1);
}

QX_BLOCK_CALLBACK void mdlSetInputPortDimensionInfo(SysObjAdaptorBlock* S, int port,
                                                    const DimsInfo_tag* info) {
  log(S, "mdlSetInputPortDimensionInfo");
  ssSetInputPortDimensionInfo(S, port, info);
}

QX_BLOCK_CALLBACK void mdlSetInputPortDataType(SysObjAdaptorBlock* S, int port, int dataType) {
  log(S, "mdlSetInputPortDataType");
  ssSetInputPortDataType(S, port, dataType);
}

QX_BLOCK_CALLBACK void mdlSetDefaultPortDimensionInfo(SysObjAdaptorBlock* S) {
  log(S, "mdlSetDefaultPortDimensionInfo");
  int dims[] = {2, 2};
  DimsInfo_tag info{4, 2, dims};
  ssSetInputPortDimensionInfo(S, 0, &info);
}

QX_BLOCK_CALLBACK void mdlInitializeSampleTimes(SysObjAdaptorBlock* S) {
  log(S, "mdlInitializeSampleTimes");
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

QX_BLOCK_CALLBACK void mdlSetWorkWidths(SysObjAdaptorBlock* S) {
  log(S, "mdlSetWorkWidths");
  if (!ssSetNumDWork(S, 2)) return;
  ssSetDWorkName(S, 0, "Memory");
  ssSetDWorkWidth(S, 0, (sizeof(Memory) + sizeof(double) - 1) / sizeof(double));
  ssSetDWorkName(S, 1, "Scratch");
  ssSetDWorkWidth(S, 1, 100);
  ssSetDWorkDataType(S, 1, SS_UINT8);
  if (!ssSetNumRunTimeParams(S, 1)) return;
  const char text[] = "probe";
  const int length = sizeof text;
  ConvertDTypeAndCreateRTP(S, text, 1, &length, SS_UINT8, 0, 0, "PROBE_TEXT", SS_UINT8, 0, 0, 0,
                           nullptr);
}

QX_BLOCK_CALLBACK void mdlStart(SysObjAdaptorBlock* S) {
  log(S, "mdlStart");
  const auto* scratch = static_cast<const std::uint8_t*>(ssGetDWork(S, 1));
  for (int i = 0; i < 100; ++i) {
    if (scratch[i] != 0) log(S, "scratchNotZero");
  }
  *memory(S) = Memory{scratch, GetRTPDataPtr(S, 0), 0.0};
  if (is(S, "failAtStart")) BlockSupport::dspError(S, dspshared::system::fileNameEmpty());
  if (is(S, "warn")) BlockSupport::dspWarning(dspshared::system::m4aChangedToMpeg4());
}

QX_BLOCK_CALLBACK void mdlInitializeConditions(SysObjAdaptorBlock* S) {
  log(S, "mdlInitializeConditions");
}

QX_BLOCK_CALLBACK void mdlOutputs(SysObjAdaptorBlock* S, int) {
  Memory* m = memory(S);
  if (is(S, "failAtStep3") && m->steps == 3) {
    BlockSupport::dspError(S, dspshared::system::libUpdateAvWriteLib(std::string("disk full")));
    return;
  }
  const bool stable = m->scratch == ssGetDWork(S, 1) && m->parameter == GetRTPDataPtr(S, 0) &&
                      std::strcmp(static_cast<const char*>(GetRTPDataPtr(S, 0)), "probe") == 0;
  auto* out = static_cast<double*>(ssGetOutputPortSignal(S, 0));
  out[0] = stable ? 1.0 : 0.0;
  out[1] = ++m->steps;
}

QX_BLOCK_CALLBACK void mdlTerminate(SysObjAdaptorBlock* S) {
  log(S, "mdlTerminate");
  if (is(S, "failAtTerminate")) {
    BlockSupport::dspError(S, dspshared::system::libTerminateAvWriteLib(std::string("disk full")));
  }
}

QX_MODULE_ENTRY void vokFunction(int, vqArray*[], int, const vqArray*[]) {}
