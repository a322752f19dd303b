// A block module for qx sim: its output is its input, a double signal of any size, times the
// block's one dialog parameter, the gain (its first element, as double). A model uses it as a block
// of type "gain", the module's name (gain.json).
#include "quarix/extension.h"
#include "quarix/sim/block.h"

using namespace sysobj;

QX_BLOCK_CALLBACK void mdlInitializeSizes(SysObjAdaptorBlock* S) {
  if (!registerBlockParams(S, 1)) return;
  if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 1)) return;
  ssSetInputPortDimensionInfo(S, 0, getDefaultDimensionInfo());
  ssSetInputPortDataType(S, 0, SS_DOUBLE);
  ssSetInputPortDirectFeedThrough(S, 0, 1);
  ssSetOutputPortDimensionInfo(S, 0, getDefaultDimensionInfo());
  ssSetOutputPortDataType(S, 0, SS_DOUBLE);
  ssSetNumSampleTimes(S, 1);
}

// The output takes the size of the input, whichever the simulator settles first.
QX_BLOCK_CALLBACK void mdlSetInputPortDimensionInfo(SysObjAdaptorBlock* S, int,
                                                    const DimsInfo_tag* info) {
  if (ssSetInputPortDimensionInfo(S, 0, info)) ssSetOutputPortDimensionInfo(S, 0, info);
}

QX_BLOCK_CALLBACK void mdlSetOutputPortDimensionInfo(SysObjAdaptorBlock* S, int,
                                                     const DimsInfo_tag* info) {
  if (ssSetOutputPortDimensionInfo(S, 0, info)) ssSetInputPortDimensionInfo(S, 0, info);
}

QX_BLOCK_CALLBACK void mdlInitializeSampleTimes(SysObjAdaptorBlock* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

QX_BLOCK_CALLBACK void mdlOutputs(SysObjAdaptorBlock* S, int) {
  const double gain = vqGetScalar(ssGetBlockParam(S, 0));
  const auto* in = static_cast<const double*>(ssGetInputPortSignal(S, 0));
  auto* out = static_cast<double*>(ssGetOutputPortSignal(S, 0));
  for (int i = 0; i < ssGetOutputPortWidth(S, 0); ++i) out[i] = gain * in[i];
}

QX_BLOCK_CALLBACK void mdlTerminate(SysObjAdaptorBlock*) {}

QX_MODULE_ENTRY void vokFunction(int, vqArray*[], int, const vqArray*[]) {}
