/*
 * Generates the code with which a stand-alone program writes the file: a start function that
 * creates the library object, an update function that hands it the input signals, and a terminate
 * function. The values come from the WriterCode given to the constructor, and the base class
 * supplies the parts not particular to the writer. The generated functions share the host
 * library's work vector, which the start call receives first and each update passes again.
 * hostLibFcn declares the two library calls, so its parameter lists and the argument lists below
 * must change together.
 */
#include "writer_codegen.h"

#include "hostlib.h"

namespace {

using SUtil::LibraryRole;
namespace library = SUtil::library;

// The writer's library list by role, mapped to our installation: the run-time library and the
// FFmpeg libraries that do the jobs of the roles; the host's Boost, TBB, catalogue, XML, ICU,
// plug-in, DirectShow, libsndfile, JPEG and Media Foundation libraries have no counterpart the
// generated program needs.
constexpr LibraryRole kWriterLibraries[] = {
    {"writer run-time library", library::kAvWriteLib},
    {"multimedia core library", library::kFormats},
    {"audio/multimedia utility library", library::kUtilities},
    {"Boost date_time", nullptr},
    {"Boost system", nullptr},
    {"Boost thread", nullptr},
    {"Boost filesystem", nullptr},
    {"TBB", nullptr},
    {"TBB scalable allocator", nullptr},
    {"internationalisation library", nullptr},
    {"resource-catalogue library", nullptr},
    {"Expat", nullptr},
    {"ICU data", nullptr},
    {"ICU common", nullptr},
    {"ICU i18n", nullptr},
    {"ICU io", nullptr},
    {"asynchronous I/O core library", nullptr},
    {"host-library multimedia support library", nullptr},  // the support sources, compiled in
    {"audio file plug-in library", library::kFormats},
    {"audio file plug-in manager", nullptr},
    {"audio converter plug-in", nullptr},  // avwritelib converts samples itself
    {"audio transform filter plug-in", nullptr},
    {"video converter plug-in", library::kVideoScaling},
    {"video transform filter plug-in", nullptr},
    {"DirectShow support library", nullptr},
    {"libsndfile", nullptr},
    {"libsndfile audio file writer plug-in", library::kCodecs},
    {"AVI video writer plug-in", library::kFormats},
    {"Motion JPEG 2000 video writer plug-in", library::kCodecs},
    {"common JPEG library", nullptr},
    {"Kakadu JPEG 2000 library", nullptr},
    {"Kakadu JPEG 2000 support library", nullptr},
    {"Media Foundation audio file writer plug-in", library::kCodecs},
    {"Media Foundation video writer plug-in", library::kCodecs},
};
// Catches a row lost or added by accident; a deliberate change of the list has to change this
// number too.
static_assert(std::size(kWriterLibraries) == 34);

}  // namespace

ZEBCG_AvWriteLib::ZEBCG_AvWriteLib(sysobj::SysObjAdaptorBlock* block, ZEBCG::CodeGenHandle* handle,
                                   avsink::WriterCode code)
    : ZEBCG_Multimedia(block, handle), code_(std::move(code)) {}

CG::Fcn* ZEBCG_AvWriteLib::hostLibFcn(const std::string& name) {
  CG::TypeFactory& t = typeFactory();
  const CG::Type* pointer = t.pointerT(t.voidType());
  const CG::Type* text = t.stringType();
  const CG::Type* byte = t.unsignedInt8Type();
  // Thirteen parameters, in the order in which generateStartFcn passes them.
  if (name == "LibCreate_AvWriteLib") {
    return externFcn(name, t.voidType(),
                     {pointer, text, text, t.sint32T(), pointer, pointer, byte, byte, text, text,
                      text, t.uint32T(), t.uint32T()});
  }
  if (name == "LibUpdate_AvWriteLib") {
    // The work vector, the audio samples and three picture signals, all as untyped pointers.
    return externFcn(name, t.voidType(), {pointer, pointer, pointer, pointer, pointer});
  }
  return ZEBCG_Multimedia::hostLibFcn(name);
}

// One line for each of the three generate functions below.
void ZEBCG_AvWriteLib::config() {
  generatesFunction(CG::FunctionKind::Start);
  generatesFunction(CG::FunctionKind::Update);
  generatesFunction(CG::FunctionKind::Terminate);
}

void ZEBCG_AvWriteLib::generateStartFcn() {
  const std::vector<const char*> libraries = SUtil::libraryList(kWriterLibraries);
  // Copies, so that the compressor pointers can be changed without touching the block's own
  // records. Both record pointers are dereferenced untested and must be set even when only one
  // stream is written.
  AudioInfo audio = *code_.audioInfo;
  VideoInfo video = *code_.videoInfo;
  // Points the copy at the text held in code_, which lives as long as this object. A null pointer
  // stays null and keeps its meaning of no compressor.
  if (audio.compressor != nullptr) audio.compressor = code_.audioCompressor.c_str();
  if (video.compressor != nullptr) video.compressor = code_.videoCompressor.c_str();
  // The callback adds the writer's create call to the start code that the base class generates; it
  // does not use the value it is handed.
  generateLibraryStart(libraries.data(), AVWRITELIB_NAME, audio, video, [this](const CG::Value&) {
    CG::TypeFactory& t = typeFactory();
    const CG::Value fileName = textLocal("filename", code_.fileName);
    const CG::Value pluginPath = textLocal("awPluginPath", code_.pluginPath);
    const CG::Value converterPath = textLocal("awConverterPath", code_.converterPath);
    const CG::Value filterPath = textLocal("awFilterPath", code_.filterPath);
    call("LibCreate_AvWriteLib",
         {recordAddress(SUtil::kHostLibWork), idxConst(0), fileName,
          numConst(code_.fileType, t.sint32T()), recordAddress(SUtil::kAudioInfoWork),
          recordAddress(SUtil::kVideoInfoWork),
          numConst(code_.audioScaledDouble, t.unsignedInt8Type()),
          numConst(code_.videoScaledDouble, t.unsignedInt8Type()), pluginPath, converterPath,
          filterPath, numConst(code_.videoQuality, t.uint32T()),
          numConst(code_.compressionFactor, t.uint32T())});
  });
}

void ZEBCG_AvWriteLib::generateUpdateFcn() {
  const CG::Value errorBuffer = errorBufferLocal();
  // The pointers start as null and get an address only for a stream that is written, so the
  // library call has the same five arguments in every configuration.
  const CG::Value audio = nullLocal("audio");
  const CG::Value video[] = {nullLocal("source_R"), nullLocal("source_G"), nullLocal("source_B")};
  // A negative index means that no audio is written, and the pointer stays null.
  if (code_.audioPort >= 0) assign(audio, getInputNumRef(code_.audioPort)[0].addressOf());
  // Video ports come first, from 0. A single port goes into source_R alone, while three ports fill
  // all three; more than three would run past the array.
  for (int p = 0; p < code_.videoPorts; ++p) assign(video[p], getInputNumRef(p)[0].addressOf());
  call("LibUpdate_AvWriteLib",
       {recordAddress(SUtil::kHostLibWork), audio, video[0], video[1], video[2]});
  // Follows the update call, so that it can report what that call left behind.
  warningReport(errorBuffer);
}

// Ending needs nothing of the writer's own, so the base class's code is enough.
void ZEBCG_AvWriteLib::generateTerminateFcn() { generateLibraryTerminate(); }
