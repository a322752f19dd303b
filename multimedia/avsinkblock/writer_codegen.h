// The writer block's code generator: the start, update and terminate functions of generated code
// that writes the same file as the simulation, with the stream records and texts the block's
// mdlStart decided fixed as constants.
//
//   avsink::WriterCode code;            // from the block's parameters, ports and records
//   code.fileName = "clip.avi";  ...
//   ZEBCG_AvWriteLib(S, handle, code).constructCode();
//
// The generator borrows the block, the handle and the records for its life (one constructCode).
#pragma once

#include <cstdint>
#include <string>

#include "mmrecords.h"
#include "sutil.h"

namespace avsink {

// What the generated code is made from, read from the block at code-generation time.
struct WriterCode {
  std::string fileName;
  std::int32_t fileType = 0;
  std::uint8_t audioScaledDouble = 0, videoScaledDouble = 0;
  const AudioInfo* audioInfo = nullptr;
  const VideoInfo* videoInfo = nullptr;
  // The block's own compressor names: the records point at the module-wide buffers, which hold
  // the names of whichever writer started last.
  std::string audioCompressor, videoCompressor;
  std::string pluginPath, converterPath, filterPath;
  std::uint32_t videoQuality = 0, compressionFactor = 0;
  int audioPort = -1;  // the audio input each step passes, or -1 for none
  int videoPorts = 0;  // the video inputs each step passes: 0, 1 or 3
};

}  // namespace avsink

class ZEBCG_AvWriteLib : public SUtil::ZEBCG_Multimedia {
 public:
  ZEBCG_AvWriteLib(sysobj::SysObjAdaptorBlock* block, ZEBCG::CodeGenHandle* handle,
                   avsink::WriterCode code);
  CG::Fcn* hostLibFcn(const std::string& name) override;

 private:
  void config() override;
  void generateStartFcn() override;
  void generateUpdateFcn() override;
  void generateTerminateFcn() override;

  avsink::WriterCode code_;
};
