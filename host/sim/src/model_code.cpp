// The model as one C program: each block's functions from its generator, the signals and work
// vectors as static arrays, and main with the start, the step loop and the terminate.
#include "quarix/sim/model_code.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "adaptor_block.h"
#include "c_text.h"
#include "code_generation_run.h"
#include "quarix/host_error.h"
#include "quarix/sim/codegen.h"
#include "quarix/sim_errors.h"

namespace quarix::sim {
namespace {

namespace errors = host_errors::codegen;
using CG::FunctionKind;
using detail::Port;
using detail::ScheduledBlock;

Message messageOf(const HostError& error, const std::string& block) {
  return Message{block, error.identifier(), error.text()};
}

// The C element type of a data type id.
std::string elementType(const detail::DataTypeTable& types, int dataType) {
  // Indexed by data type id, so the order of the entries must follow the ids from 0 to SS_BOOLEAN.
  static const char* const builtIn[] = {"double",   "float",   "int8_t",   "uint8_t", "int16_t",
                                        "uint16_t", "int32_t", "uint32_t", "uint8_t"};
  if (dataType >= 0 && dataType <= sysobj::SS_BOOLEAN) return builtIn[dataType];
  // Ids beyond the built-in ones are looked up as fixed-point types. Unknown ids and scaled
  // doubles are stored as double.
  const detail::FixedPointType* fixed = types.fixedPoint(dataType);
  if (fixed == nullptr || fixed->scaledDouble) return "double";
  // The width comes from the stored size: a signed type of 2 bytes gives int16_t.
  return std::string(fixed->isSigned ? "int" : "uint") +
         std::to_string(8 * types.elementSize(dataType)) + "_t";
}

// A static array declaration of count elements (at least one, as C has no empty arrays).
std::string arrayDeclaration(const std::string& type, const std::string& name, long long count) {
  return "static " + type + " " + name + "[" + std::to_string(std::max(count, 1LL)) + "];\n";
}

// Conversions from double that saturate and round as the simulator's do, for host blocks.
const char* const kConversions =
    R"(/* Conversions from double as the simulator makes them: NaN to 0, saturated, rounded. */
#define QX_CONVERT(name, type, low, high)          \
  static inline type name(double v)                \
  {                                                 \
    if (v != v) return 0;                           \
    if (v <= (double)(low)) return low;             \
    if (v >= (double)(high)) return high;           \
    return (type)lround(v);                         \
  }
QX_CONVERT(qx_to_int8, int8_t, INT8_MIN, INT8_MAX)
QX_CONVERT(qx_to_uint8, uint8_t, 0, UINT8_MAX)
QX_CONVERT(qx_to_int16, int16_t, INT16_MIN, INT16_MAX)
QX_CONVERT(qx_to_uint16, uint16_t, 0, UINT16_MAX)
QX_CONVERT(qx_to_int32, int32_t, INT32_MIN, INT32_MAX)
QX_CONVERT(qx_to_uint32, uint32_t, 0, UINT32_MAX)
static inline double qx_to_double(double v) { return v; }
static inline float qx_to_single(double v) { return (float)v; }
)";

// What main's exit status comes from: the failure flag blocks' code sets after an error, and
// Ctrl-C.
std::string programStatus() {
  // The flag's name comes from the shared constant, so the definition here and the return in main
  // agree. The interrupt flag is a volatile sig_atomic_t because a signal handler may portably
  // write only such an object.
  return std::string("/* The program's status: a block's code sets ") + detail::kProgramFailedFlag +
         " after it reported an error. */\nstatic int " + detail::kProgramFailedFlag + R"( = 0;
static volatile sig_atomic_t qx_interrupted = 0;
static void qx_on_interrupt(int signal_number)
{
  qx_interrupted = 1;
  signal(signal_number, SIG_DFL);
}
)";
}

// A CMake bracket argument that holds any path.
std::string cmakeText(const std::string& text) {
  // CMake expands nothing inside a bracket argument, but the text must not contain the closing
  // bracket. Equals signs are added until it does not: a]=]b becomes [==[a]=]b]==].
  std::string equals = "=";
  while (text.find("]" + equals + "]") != std::string::npos) equals += "=";
  return "[" + equals + "[" + text + "]" + equals + "]";
}

// Collects the program's parts in generate and puts the texts together in files. Call files only
// after generate has returned no error: a failed generate leaves the blocks after the failing one
// out.
class ProgramWriter {
 public:
  ProgramWriter(const CodeGenSettings& settings, const std::string& modelName)
      : settings_(settings), modelName_(modelName) {}

  std::optional<Message> generate(const std::vector<ScheduledBlock>& blocks, long long totalSteps) {
    totalSteps_ = totalSteps;
    // All outputs are named before any block is generated, because an input may read a block that
    // comes later in the order, as in a loop through an input without direct feed-through.
    for (size_t i = 0; i < blocks.size(); ++i) nameSignals(blocks[i], i);
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (auto error = generateBlock(blocks[i], i)) return error;
    }
    return std::nullopt;
  }

  std::map<std::string, std::string> files() const {
    return {{settings_.programName + ".c", program()}, {"CMakeLists.txt", cmakeProject()}};
  }

 private:
  // What the program needs of a block once the run is over.
  struct GeneratedBlock {
    // Copies rather than pointers, since the scheduled blocks point at objects that the diagram
    // owns, while files is called after the run.
    std::string name, type;
    long long period, phase;
    bool once;
    // Keeps the generated functions, includes and build information until program and cmakeProject
    // read them.
    std::unique_ptr<ZEBCG::CodeGenHandle> handle;
  };

  // The index keeps prefixes apart even when two long names have the same first 32 characters.
  // nameSignals and generateBlock must pass the same index to get the same prefix.
  static std::string prefixOf(const ScheduledBlock& block, size_t index) {
    return "b" + std::to_string(index) + "_" + detail::identifierPart(block.s->name).substr(0, 32);
  }

  void nameSignals(const ScheduledBlock& block, size_t index) {
    const std::string prefix = prefixOf(block, index);
    for (size_t p = 0; p < block.s->outputs.size(); ++p) {
      const Port& port = block.s->outputs[p];
      const std::string name = prefix + "_out" + std::to_string(p);
      // Keyed by the port's address, which is also what an input's source pointer holds, so an
      // input finds its signal without a search through the lines.
      signalNames_[&port] = name;
      // A complex signal takes two elements for each value: width 3 gives an array of 6.
      declarations_ +=
          arrayDeclaration(elementType(block.s->run->dataTypes, port.dataType), name,
                           static_cast<long long>(port.width()) * (port.complexity == 1 ? 2 : 1));
    }
  }

  std::optional<Message> generateBlock(const ScheduledBlock& block, size_t index) {
    sysobj::SysObjAdaptorBlock& s = *block.s;
    ZEBCG::BlockSymbols symbols;
    symbols.prefix = prefixOf(block, index);
    for (size_t p = 0; p < s.inputs.size(); ++p) {
      // No line feeds this input, so there is no array to read from. The error counts ports from
      // 1.
      if (s.inputs[p].source == nullptr) {
        return messageOf(errors::unconnectedInput(s.name, p + 1), s.name);
      }
      // The lookup finds every connected source, because the first loop of generate has named all
      // outputs.
      symbols.inputSignals.push_back(signalNames_.at(s.inputs[p].source));
    }
    for (const Port& port : s.outputs) symbols.outputSignals.push_back(signalNames_.at(&port));
    for (size_t i = 0; i < s.workVectors.size(); ++i) {
      const detail::WorkVector& vector = s.workVectors[i];
      const std::string name = symbols.prefix + "_dwork" + std::to_string(i);
      symbols.workVectors.push_back(name);
      declarations_ +=
          arrayDeclaration(elementType(s.run->dataTypes, vector.dataType), name, vector.width);
    }
    // The handle takes over symbols, which must be complete by now and must not be read below;
    // calls later gets the prefix from the handle.
    auto handle =
        std::make_unique<ZEBCG::CodeGenHandle>(std::move(symbols), settings_.supportDirectory);
    bool generated = false;
    try {
      // An exception from the generator becomes the run's error instead of leaving the run.
      generated = block.code->generateCode(&s, handle.get());
    } catch (const std::exception& failure) {
      return messageOf(errors::generatorFailed(s.name, failure.what()), s.name);
    }
    // An error that the block reported itself comes before the general one for a block without
    // code, as it says more.
    if (s.error) return Message{s.error->block, s.error->identifier, s.error->text};
    if (!generated) return messageOf(errors::noCode(s.name, block.type), s.name);
    // Added only on success and in signal order, which is the order of the definitions and calls
    // in the program.
    blocks_.push_back(
        {s.name, block.type, block.period, block.phase, block.once, std::move(handle)});
    return std::nullopt;
  }

  template <typename Each>
  void forEachGroup(Each&& each) const {
    for (const GeneratedBlock& generated : blocks_) {
      for (const ZEBCG::BuildInfoGroup& group : generated.handle->zebBlock().buildInfo())
        each(group);
    }
  }

  std::string program() const {
    std::string out =
        "/* The model " + detail::identifierPart(modelName_) +
        " as a program, made by qx codegen. */\n"
        "#include <math.h>\n#include <signal.h>\n#include <stdint.h>\n#include <stdio.h>\n\n";
    // A header wanted by several blocks is included once, at its first place; a set would sort the
    // headers and lose that order.
    std::vector<std::string> includes;
    for (const GeneratedBlock& generated : blocks_) {
      for (const std::string& header : generated.handle->zebBlock().includes()) {
        if (std::find(includes.begin(), includes.end(), header) == includes.end()) {
          includes.push_back(header);
        }
      }
    }
    for (const std::string& header : includes)
      out += "#include " + detail::stringLiteral(header) + "\n";
    out += std::string(includes.empty() ? "" : "\n") + kConversions + "\n";
    // The arrays and the failure flag come before the blocks' functions because C needs them
    // declared before use.
    out += "/* Signals and work vectors. */\n" + declarations_ + "\n" + programStatus();
    for (const GeneratedBlock& generated : blocks_) {
      out += "\n/* Block " + detail::identifierPart(generated.name) + " (" +
             detail::identifierPart(generated.type) + "). */\n";
      // A block's own definitions come before its functions, which may use them. Only the kinds of
      // function the block has are printed.
      for (const std::string& definition : generated.handle->definitions()) out += definition;
      for (FunctionKind kind : {FunctionKind::Start, FunctionKind::Initialize, FunctionKind::Output,
                                FunctionKind::Update, FunctionKind::Terminate}) {
        if (generated.handle->hasFunction(kind))
          out += "\n" + generated.handle->printFunction(kind);
      }
    }
    return out + "\n" + mainFunction();
  }

  // Calls of one kind of function for every block that has it; steps guard the scheduled ones.
  std::string calls(FunctionKind kind, const char* suffix, bool scheduled) const {
    std::string out;
    const std::string indent = scheduled ? "    " : "  ";
    for (const GeneratedBlock& generated : blocks_) {
      if (!generated.handle->hasFunction(kind)) continue;
      const GeneratedBlock& b = generated;
      // The suffix must be the one that printFunction uses for this kind, or main calls a function
      // that does not exist.
      const std::string call = generated.handle->symbols().prefix + "_" + suffix + "();\n";
      // Start, initialize and terminate are called without a guard, and so is a block that runs at
      // every step.
      if (!scheduled || (!b.once && b.period == 1 && b.phase == 0)) {
        out += indent + call;
      } else if (b.once) {
        out += indent + "if (step == 0) " + call;
      } else {
        // Period 3 and phase 1 give "if (step % 3 == 1)" before the call.
        out += indent + "if (step % " + std::to_string(b.period) +
               " == " + std::to_string(b.phase) + ") " + call;
      }
    }
    return out;
  }

  // Ctrl-C ends the steps as it ends a simulation: every block terminates (a writer finishes its
  // file with the steps written), and the status says so; a second Ctrl-C ends the program at
  // once.
  std::string mainFunction() const {
    // The handler is set before the first start, so Ctrl-C during the start is also noticed. In a
    // step all outputs come before any update, as in the simulator's loop. Status 130 is the
    // shell's usual 128 plus the signal's number 2, and it wins over the failure flag.
    const std::string failed = detail::kProgramFailedFlag;
    return std::string("int main(void)\n{\n  long long step;\n\n") +
           "  signal(SIGINT, qx_on_interrupt);\n" + calls(FunctionKind::Start, "start", false) +
           calls(FunctionKind::Initialize, "initialize", false) + "  for (step = 0; step < " +
           std::to_string(totalSteps_) + "LL && !qx_interrupted; ++step) {\n" +
           calls(FunctionKind::Output, "output", true) +
           calls(FunctionKind::Update, "update", true) + "  }\n" +
           calls(FunctionKind::Terminate, "terminate", false) +
           "  if (qx_interrupted) return 130;\n  return " + failed + " ? 1 : 0;\n}\n";
  }

  std::string cmakeProject() const {
    std::vector<std::string> sources, folders, libraries;
    // Blocks may share folders, sources and libraries; each is listed once, in the order of first
    // use.
    auto addOnce = [](std::vector<std::string>& list, const std::string& item) {
      if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    };
    forEachGroup([&](const ZEBCG::BuildInfoGroup& group) {
      addOnce(folders, group.folder);
      // Sources are named without folder or ending: source a in folder f becomes f/a.c.
      for (const auto& source : group.sources) addOnce(sources, group.folder + "/" + source + ".c");
      for (const auto& library : group.libraries) addOnce(libraries, library);
    });
    const std::string& name = settings_.programName;
    std::string out =
        "# Builds the generated program: cmake -S . -B build && cmake --build build\n"
        "cmake_minimum_required(VERSION 3.13)\nproject(" +
        name +
        " C)\n"
        "# Optimised unless a build type is given.\n"
        "if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)\n"
        "  set(CMAKE_BUILD_TYPE Release CACHE STRING \"Build type\" FORCE)\n"
        "endif()\n"
        "set(CMAKE_C_STANDARD 99)\nset(CMAKE_C_STANDARD_REQUIRED ON)\n"
        "set(CMAKE_C_EXTENSIONS OFF)\n\nadd_executable(" +
        name + " " + name + ".c";
    for (const auto& source : sources) out += "\n  " + cmakeText(source);
    out += ")\n";
    // Left out without folders, so that no empty command is written.
    if (!folders.empty()) {
      out += "target_include_directories(" + name + " PRIVATE";
      for (const auto& folder : folders) out += "\n  " + cmakeText(folder);
      out += ")\n";
    }
    out +=
        "# The run-time libraries, and where the program finds them when it runs.\n"
        "target_link_libraries(" +
        name + " PRIVATE";
    for (const auto& library : libraries) {
      // A name that ends in .so is taken from the runtime directory by its full path; any other is
      // passed to the linker as it stands.
      const bool runtime = library.size() > 3 && library.ends_with(".so");
      out += "\n  " + cmakeText(runtime ? settings_.runtimeDirectory + "/" + library : library);
    }
    // The math library is linked for lround, which the conversions call. The run-time path lets
    // the built program find the shared libraries where they lie.
    out += "\n  m ${CMAKE_DL_LIBS})\nset_target_properties(" + name + " PROPERTIES BUILD_RPATH " +
           cmakeText(settings_.runtimeDirectory) + ")\n";
    return out;
  }

  // A reference, so the settings must outlive the writer.
  const CodeGenSettings& settings_;
  std::string modelName_;
  long long totalSteps_ = 0;
  // Read only during generate, while the ports it points at still exist.
  std::map<const Port*, std::string> signalNames_;
  // Filled by both passes of generate: first all the signals, then the work vectors block by
  // block.
  std::string declarations_;
  std::vector<GeneratedBlock> blocks_;
};

}  // namespace

// The model goes through the phases of a run, but the step handed in here writes code from the
// scheduled blocks. An error from the writer comes back as the run's.
GeneratedModel generateModelCode(const Model& model, const CodeGenSettings& settings,
                                 const RunOptions& options) {
  ProgramWriter writer(settings, settings.modelName);
  RunResult run = detail::runGeneratingCode(
      model, options, [&](const std::vector<ScheduledBlock>& blocks, long long totalSteps) {
        return writer.generate(blocks, totalSteps);
      });
  GeneratedModel result;
  // Warnings are handed on before the error check, so a failed generation still reports them.
  result.warnings = std::move(run.warnings);
  if (run.error) {
    result.error = std::move(run.error);
    return result;
  }
  // Reached only without an error, so a caller never gets files from a half-written model.
  result.files = writer.files();
  return result;
}

}  // namespace quarix::sim
