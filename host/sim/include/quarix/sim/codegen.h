// The code-generation construction facade: what a block's generator uses to build the C code of
// its start, initialize, output, update and terminate functions as an expression tree, which the
// host prints as plain C99. A generator derives from DSPCG::CoreCtx, declares in config() which
// functions it makes, and builds each in its generate*Fcn override:
//
//   class MyGenerator : public DSPCG::CoreCtx {
//    public:
//     MyGenerator(ZEBCG::CodeGenHandle* handle) : CoreCtx(handle, 3, 0, nullptr) {}
//     void config() override { generatesFunction(CG::FunctionKind::Start); }
//     void generateStartFcn() override {
//       CG::TypeFactory& t = typeFactory();
//       CG::Fcn* reset = externFcn("Reset", t.voidType(), {t.pointerT(t.voidType())});
//       append(reset->callIdxVal({getDWorkIdxRef(0)[0].addressOf()}), __FILE__, __LINE__);
//     }
//   };
//   MyGenerator(handle).constructCode();   // prints "Reset(&blk_dwork0[0]);" into the start
//
// Not for: anything but the straight-line calls, assignments and if/else blocks blocks need; the
// facade never evaluates what it builds. Ownership: types belong to the type factory, declared
// functions and every value's nodes to the handle and the values that refer to them; a handle
// belongs to the model's code writer and outlives the generators made on it. Texts given to the
// facade are copied; string constants are escaped when printed, so no text can change the code.
// Single-threaded.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "fl/visibility.h"

namespace CG {

// The C type of a value, a local or a parameter. Owned by the type factory.
class QX_API Type {
 public:
  virtual ~Type() = default;
  // The C spelling used in a declaration before the name ("char *", "uint32_t ").
  virtual std::string declarationPrefix() const = 0;
  // The C spelling on its own ("char *", "uint32_t").
  std::string cName() const;
};

class QX_API IntegerType : public Type {
 public:
  IntegerType(std::string name, bool isSigned, int bits)
      : name_(std::move(name)), isSigned_(isSigned), bits_(bits) {}
  std::string declarationPrefix() const override { return name_ + " "; }
  bool isSigned() const { return isSigned_; }
  int bits() const { return bits_; }
  // The type as an integer type, or null when it is none.
  static const IntegerType* cast(const Type* type);

 private:
  std::string name_;
  bool isSigned_;
  int bits_;
};

// Every type a generator names, made once per factory.
class QX_API TypeFactory {
 public:
  TypeFactory();
  ~TypeFactory();
  TypeFactory(const TypeFactory&) = delete;
  TypeFactory& operator=(const TypeFactory&) = delete;

  const Type* charType();
  const Type* stringType();  // a NUL-terminated text the code does not change: const char *
  const Type* voidType();
  const Type* unsignedInt8Type();
  const Type* doubleT();
  const Type* uint32T();
  const Type* sint32T();
  const Type* pointerT(const Type* pointee);
  // count elements of element, for work vectors and signals.
  const Type* containerT(const Type* element, long long count);

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

struct Node;

// An expression of the generated code: a constant, a local, a block's data or what operators and
// calls make of them. Cheap to copy.
class QX_API Value {
 public:
  Value() = default;
  explicit Value(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  Value operator[](long long index) const;
  Value addressOf() const;
  Value deref() const;
  // The pointee as something to assign to (prints as deref).
  Value derefToRef() const { return deref(); }
  // value++, as a statement to append.
  Value operator++(int) const;

  const std::shared_ptr<const Node>& node() const { return node_; }
  bool isNull() const { return node_ == nullptr; }

 private:
  std::shared_ptr<const Node> node_;
};

QX_API Value operator==(const Value& a, const Value& b);
QX_API Value operator!=(const Value& a, const Value& b);
QX_API Value operator<(const Value& a, const Value& b);
QX_API Value operator>=(const Value& a, const Value& b);
QX_API Value operator+(const Value& a, const Value& b);

// A function the generated code calls and some header declares.
class QX_API Fcn {
 public:
  Fcn(std::string name, const Type* result, std::vector<const Type*> parameters)
      : name_(std::move(name)), result_(result), parameters_(std::move(parameters)) {}
  const std::string& name() const { return name_; }
  const Type* result() const { return result_; }
  const std::vector<const Type*>& parameters() const { return parameters_; }

  // A call expression; throws std::logic_error for the wrong number of arguments.
  Value callIdxVal(std::initializer_list<Value> arguments) const;
  Value callNumVal(std::initializer_list<Value> arguments) const { return callIdxVal(arguments); }

  // Declared facts the generated code may rely on: the result depends on no global state; the
  // call has effects on everything (it is never left out or moved).
  bool globalIndependent = false;
  bool allEffects = false;

 private:
  std::string name_;
  const Type* result_;
  std::vector<const Type*> parameters_;
};

// A text constant: constE turns it into a value.
struct StringConst {
  std::string text;
};

enum class FunctionKind { Start, Initialize, Output, Update, Terminate };

}  // namespace CG

namespace ZEBCG {

// Files of one modifyBuildInfo call: folder = directory/group/subdirectory; headers and sources
// by name without extension (.h, .c); libraries as link names ("avformat") or run-time library
// file names ("avwritelib.so", found in the run-time library folder).
struct BuildInfoGroup {
  std::string folder;
  std::vector<std::string> headers, sources, libraries, linkOnly;
};

// The block's code-generation interface: where the support sources are, and what the block's
// code needs included and built with it.
class QX_API ZebBlock {
 public:
  explicit ZebBlock(std::string supportDirectory)
      : supportDirectory_(std::move(supportDirectory)) {}
  // The folder of the installed support sources, for modifyBuildInfo.
  const char* codeGenDirectory() const { return supportDirectory_.c_str(); }
  // A header the block's functions need, included once.
  void addInclude(const std::string& header);
  const std::vector<std::string>& includes() const { return includes_; }
  void addBuildInfo(BuildInfoGroup group) { buildInfo_.push_back(std::move(group)); }
  const std::vector<BuildInfoGroup>& buildInfo() const { return buildInfo_; }

 private:
  std::string supportDirectory_;
  std::vector<std::string> includes_;
  std::vector<BuildInfoGroup> buildInfo_;
};

// The names the printed code uses for one block's data.
struct BlockSymbols {
  std::string prefix;                      // of the block's functions: <prefix>_start
  std::vector<std::string> workVectors;    // array names, by index
  std::vector<std::string> inputSignals;   // array names feeding each input port
  std::vector<std::string> outputSignals;  // array names of each output port
};

// One block's code: its functions as statement trees, printed as C.
class QX_API CodeGenHandle {
 public:
  CodeGenHandle(BlockSymbols symbols, std::string supportDirectory);
  ~CodeGenHandle();
  CodeGenHandle(const CodeGenHandle&) = delete;
  CodeGenHandle& operator=(const CodeGenHandle&) = delete;

  const BlockSymbols& symbols() const { return symbols_; }
  ZebBlock& zebBlock() { return zebBlock_; }
  CG::TypeFactory& types() { return types_; }

  // The function statements go to from now on, declaring it when new.
  void selectFunction(CG::FunctionKind kind);
  // Host blocks (not through the facade) give a function's body as C text, statement lines, and
  // definitions of their own state, printed before the functions.
  void appendText(CG::FunctionKind kind, const std::string& lines);
  void addDefinition(const std::string& text) { definitions_.push_back(text); }
  const std::vector<std::string>& definitions() const { return definitions_; }

  // Statements of the selected function.
  CG::Value addLocal(const CG::Type* type, const std::string& name);
  void appendStatement(const CG::Value& expression, const char* file, int line);
  void appendAssignment(const CG::Value& target, const CG::Value& value, const char* file,
                        int line);
  void beginIf(const CG::Value& condition);
  void beginElse();
  void endIf();

  CG::Fcn* declare(const std::string& name, const CG::Type* result,
                   std::vector<const CG::Type*> parameters);

  bool hasFunction(CG::FunctionKind kind) const;
  // The C function definition "static void <prefix>_<kind>(void) {...}"; an empty body when the
  // block made none. Throws std::logic_error when an if block is still open.
  std::string printFunction(CG::FunctionKind kind) const;
  // Each statement with the generator's file and line, for tracing.
  std::vector<std::string> trace() const;

 private:
  struct Function;
  Function& selected();

  BlockSymbols symbols_;
  ZebBlock zebBlock_;
  CG::TypeFactory types_;
  std::map<CG::FunctionKind, std::unique_ptr<Function>> functions_;
  Function* selected_ = nullptr;
  std::map<std::string, std::unique_ptr<CG::Fcn>> functionsDeclared_;
  std::vector<std::string> definitions_;
};

// The context every block generator is: it keeps the handle and what the block generates.
class QX_API ZEBCGCtx {
 public:
  explicit ZEBCGCtx(CodeGenHandle* handle) : handle_(handle) {}
  virtual ~ZEBCGCtx() = default;
  ZEBCGCtx(const ZEBCGCtx&) = delete;
  ZEBCGCtx& operator=(const ZEBCGCtx&) = delete;
  CodeGenHandle* handle() const { return handle_; }
  ZebBlock* getZebBlock() const { return &handle_->zebBlock(); }

 private:
  CodeGenHandle* handle_;
};

class QX_API ControlPortZEBCGCtx : public ZEBCGCtx {
 public:
  using ZEBCGCtx::ZEBCGCtx;
};

}  // namespace ZEBCG

namespace BlockSupport {

// Records files for the build of the generated code: the folder is directory/group/subdirectory
// (an empty subdirectory adds nothing); each list is a null-terminated array of texts, or null.
QX_API void modifyBuildInfo(ZEBCG::ZebBlock* block, const char* directory, const char* group,
                            const char* subdirectory, const char* const* headers,
                            const char* const* sources, const char* const* libraries,
                            const char* const* linkOnly);

}  // namespace BlockSupport

namespace CG {

class QX_API CoreAnalysisFacade {
 public:
  virtual ~CoreAnalysisFacade() = default;
};

class QX_API SimpleConstructionFacade : public CoreAnalysisFacade {};

// Values and statements, on the handle's selected function.
class QX_API CoreConstructionFacade : public SimpleConstructionFacade {
 public:
  explicit CoreConstructionFacade(ZEBCG::CodeGenHandle* handle) : handle_(handle) {}

  TypeFactory& typeFactory() { return handle_->types(); }

  Value getDWorkIdxRef(int index) const;
  Value getDWorkNumRef(int index) const { return getDWorkIdxRef(index); }
  Value getInputNumRef(int port) const;
  Value getOutputNumRef(int port) const;

  Value localIdxVar(const Type* type, const std::string& name);
  Value localNumVar(const Type* type, const std::string& name) { return localIdxVar(type, name); }

  Value idxConst(long long value) const;
  // A constant of an integer or double type, printed in that type.
  Value numConst(double value, const Type* type) const;
  StringConst getStringConst(const std::string& text) const { return {text}; }
  Value constE(const StringConst& text) const;
  // The program's failure flag, to assign 1 to after the code reported an error: the program
  // then goes on to its end and exits with status 1.
  Value programFailed() const;

  Fcn* externFcn(const std::string& name, const Type* result, std::vector<const Type*> parameters);
  void setGlobalIndependent(Fcn* function) { function->globalIndependent = true; }

  void assign(const Value& target, const Value& value,
              std::source_location where = std::source_location::current());
  void append(const Value& expression, const char* file, int line);
  void beginIf(const Value& condition) { handle_->beginIf(condition); }
  void beginElse() { handle_->beginElse(); }
  void endIf() { handle_->endIf(); }

 private:
  ZEBCG::CodeGenHandle* handle_;
};

class QX_API FixptConstructionFacade : public CoreConstructionFacade {
 public:
  using CoreConstructionFacade::CoreConstructionFacade;
};

}  // namespace CG

namespace EffectTools {
inline void markAllEffects(CG::Fcn* function) { function->allEffects = true; }
}  // namespace EffectTools

namespace DSPCG {

class QX_API ConstructionFacade : public CG::FixptConstructionFacade {
 public:
  using CG::FixptConstructionFacade::FixptConstructionFacade;
};

// The base of block generators. roundingMode, overflowMode and specialTypes are kept for the
// fixed-point operations, which the multimedia blocks do not use.
class QX_API CoreCtx : public ZEBCG::ControlPortZEBCGCtx, public ConstructionFacade {
 public:
  CoreCtx(ZEBCG::CodeGenHandle* handle, int roundingMode, int overflowMode,
          const void* specialTypes);

  // config(), then each declared function's generate*Fcn in the order start, initialize, output,
  // update, terminate.
  void constructCode();

 protected:
  virtual void config() {}
  void generatesFunction(CG::FunctionKind kind);
  virtual void generateStartFcn() {}
  virtual void generateInitializeFcn() {}
  virtual void generateOutputFcn() {}
  virtual void generateUpdateFcn() {}
  virtual void generateTerminateFcn() {}

 private:
  int roundingMode_, overflowMode_;
  const void* specialTypes_;
  std::vector<CG::FunctionKind> declared_;
};

}  // namespace DSPCG
