// The code-generation base the two multimedia blocks share. SUtil::ZEBCG_Base declares the host
// library support functions and builds the statement patterns every block's code uses (the
// error-buffer local, null and text locals, the error and warning reports);
// SUtil::ZEBCG_Multimedia adds the stream-record functions, the build information and the start
// function both blocks emit, around the block's own create call.
//
//   class ZEBCG_AvWriteLib : public SUtil::ZEBCG_Multimedia {
//     CG::Fcn* hostLibFcn(const std::string& name) override {
//       if (name == "LibUpdate_AvWriteLib") return externFcn(name, ...);
//       return ZEBCG_Multimedia::hostLibFcn(name);   // the chain: block, multimedia, base
//     }
//     void generateStartFcn() override {
//       generateLibraryStart(kLibraries, AVWRITELIB_NAME, audioInfo, videoInfo,
//                            [&](const CG::Value& record) { ... the create call ... });
//     }
//   };
//
// A generator is made by its block's mdlZEBCG after the block's mdlStart filled the records,
// used for one constructCode() and destroyed; it borrows the block, the handle and the records.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "mmrecords.h"
#include "quarix/sim/block.h"
#include "quarix/sim/codegen.h"

namespace SUtil {

// Work vectors of both blocks: the run-time library's handle record and the two stream records;
// a block's own work vectors follow them.
inline constexpr int kHostLibWork = 0, kAudioInfoWork = 1, kVideoInfoWork = 2;
inline constexpr int kMediaWorkVectors = 3;

// Declares count work vectors (at least kMediaWorkVectors) and names and sizes the first three,
// as doubles, each wide enough for its record. False when the block refused the count.
bool declareMediaWorkVectors(sysobj::SysObjAdaptorBlock* S, int count);

class ZEBCG_Base : public DSPCG::CoreCtx {
 public:
  ZEBCG_Base(sysobj::SysObjAdaptorBlock* block, ZEBCG::CodeGenHandle* handle);
  ~ZEBCG_Base() override;

  // The declared support function of that name, or null for a name no class of the chain knows.
  virtual CG::Fcn* hostLibFcn(const std::string& name);

 protected:
  sysobj::SysObjAdaptorBlock* block() const { return block_; }

  // A call of the support function as a statement.
  void call(const std::string& name, std::initializer_list<CG::Value> arguments);
  // &dwork[index][0]: the address of a record.
  CG::Value recordAddress(int workVector) const;

  // "sErr" = GetErrorBuffer(handle record).
  CG::Value errorBufferLocal();
  // name = GetNullPointer().
  CG::Value nullLocal(const std::string& name);
  // name = "text", as a constant of the generated code.
  CG::Value textLocal(const std::string& name, const std::string& text);
  // A text local for a name that is set, else a null local.
  CG::Value optionalTextLocal(const std::string& name, const char* text);
  // if (*sErr != 0) PrintError(sErr), and the program's status becomes a failure.
  void errorReport(const CG::Value& errorBuffer);
  // PrintError(sErr), and the program's status becomes a failure.
  void printError(const CG::Value& errorBuffer);
  // if (*sErr != 0) { PrintWarning(sErr); sErr = 0; }
  void warningReport(const CG::Value& errorBuffer);
  // *sErr == 0 and *sErr != 0.
  CG::Value noError(const CG::Value& errorBuffer);
  CG::Value anError(const CG::Value& errorBuffer);

  // The terminate function both blocks emit: LibTerminate, the error report (a warning report
  // where the library's terminate text is a warning), LibDestroy with 0, DestroyHostLibrary.
  void generateLibraryTerminate(bool textIsWarning = false);

 private:
  sysobj::SysObjAdaptorBlock* block_;
};

class ZEBCG_Multimedia : public ZEBCG_Base {
 public:
  using ZEBCG_Base::ZEBCG_Base;
  CG::Fcn* hostLibFcn(const std::string& name) override;

 protected:
  // The block's create call, given the error-buffer local; emitted where no error is pending.
  using CreateCall = std::function<void(const CG::Value& errorBuffer)>;

  // The start function both blocks emit: build information with the block's library list
  // (null-terminated), the library load, the records as constants, the create, LibStart, and
  // after a failure the destroy, the unload and the error report.
  void generateLibraryStart(const char* const* libraries, const std::string& libraryName,
                            const AudioInfo& audio, const VideoInfo& video,
                            const CreateCall& create);

 private:
  void recordBuildInfo(const char* const* libraries);
  void emitStreamRecords(const AudioInfo& audio, const VideoInfo& video);
};

// The libraries of our installation that the library roles of the generated build map to.
namespace library {
inline constexpr const char* kAvWriteLib = "avwritelib.so";
inline constexpr const char* kAvReadLib = "avreadlib.so";
inline constexpr const char* kFormats = "avformat";      // container reading and writing
inline constexpr const char* kCodecs = "avcodec";        // encoders and decoders
inline constexpr const char* kUtilities = "avutil";      // FFmpeg's utilities
inline constexpr const char* kVideoScaling = "swscale";  // picture format conversion
inline constexpr const char* kResampling = "swresample";
}  // namespace library

// One entry of a block's library list: what it is for, and the library of our installation that
// does that job (null when ours has none, or needs none).
struct LibraryRole {
  const char* role;
  const char* library;
};
// The libraries of the roles, each once, in the order of the roles, null-terminated for
// modifyBuildInfo. The texts are the roles'.
std::vector<const char*> libraryList(std::span<const LibraryRole> roles);

}  // namespace SUtil
