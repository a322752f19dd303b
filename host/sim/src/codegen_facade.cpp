// The construction facade: values as small expression trees, statements per function, and the
// printer that turns them into C99.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "c_text.h"
#include "quarix/sim/codegen.h"

namespace CG {

// One expression node. Precedence follows C: 1 postfix, 2 unary, 4 additive, 6 relational,
// 7 equality; 0 for what needs no parentheses (names, constants).
struct Node {
  enum Kind { Leaf, Index, AddressOf, Deref, PostIncrement, Binary, Call } kind = Leaf;
  std::string text;  // the leaf, the operator or the function name
  std::vector<std::shared_ptr<const Node>> operands;
  long long index = 0;

  int precedence() const {
    switch (kind) {
      case Leaf:
        return 0;
      case Index:
      case PostIncrement:
      case Call:
        return 1;
      case AddressOf:
      case Deref:
        return 2;
      case Binary:
        return text == "+" ? 4 : (text == "==" || text == "!=") ? 7 : 6;
    }
    return 0;
  }
};

namespace {

std::shared_ptr<const Node> leaf(std::string text) {
  auto node = std::make_shared<Node>();
  node->text = std::move(text);
  return node;
}

std::shared_ptr<const Node> make(Node::Kind kind, std::string text,
                                 std::vector<std::shared_ptr<const Node>> operands) {
  for (const auto& operand : operands) {
    if (operand == nullptr) throw std::logic_error("code generation: an empty value is used");
  }
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->text = std::move(text);
  node->operands = std::move(operands);
  return node;
}

std::string print(const Node& node);

// The operand, in parentheses when it binds less tightly than its place asks.
std::string operand(const Node& node, int limit) {
  const std::string text = print(node);
  return node.precedence() > limit ? "(" + text + ")" : text;
}

std::string print(const Node& node) {
  switch (node.kind) {
    case Node::Leaf:
      return node.text;
    case Node::Index:
      return operand(*node.operands[0], 1) + "[" + std::to_string(node.index) + "]";
    case Node::PostIncrement:
      return operand(*node.operands[0], 1) + "++";
    case Node::AddressOf:
      return "&" + operand(*node.operands[0], 2);
    case Node::Deref:
      return "*" + operand(*node.operands[0], 2);
    case Node::Binary: {
      // A comparison inside a comparison gets parentheses too, as C compilers ask.
      const int own = node.precedence();
      const int left = own >= 6 ? 5 : own;
      return operand(*node.operands[0], left) + " " + node.text + " " +
             operand(*node.operands[1], std::min(left, own - 1));
    }
    case Node::Call: {
      std::string text = node.text + "(";
      for (size_t i = 0; i < node.operands.size(); ++i) {
        text += (i == 0 ? "" : ", ") + print(*node.operands[i]);
      }
      return text + ")";
    }
  }
  return {};
}

Value binary(const char* op, const Value& a, const Value& b) {
  return Value(make(Node::Binary, op, {a.node(), b.node()}));
}

class NamedType : public Type {
 public:
  explicit NamedType(std::string prefix) : prefix_(std::move(prefix)) {}
  std::string declarationPrefix() const override { return prefix_; }

 private:
  std::string prefix_;
};

std::string pointerPrefix(const Type* pointee) {
  std::string prefix = pointee->declarationPrefix();
  if (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  return prefix + (prefix.back() == '*' ? "*" : " *");
}

}  // namespace

std::string Type::cName() const {
  std::string text = declarationPrefix();
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const IntegerType* IntegerType::cast(const Type* type) {
  return dynamic_cast<const IntegerType*>(type);
}

struct TypeFactory::Store {
  NamedType charType{"char "}, stringType{"const char *"}, voidType{"void "}, doubleType{"double "};
  IntegerType uint8{"uint8_t", false, 8}, uint32{"uint32_t", false, 32},
      sint32{"int32_t", true, 32};
  std::map<const Type*, std::unique_ptr<NamedType>> pointers;
  std::vector<std::unique_ptr<NamedType>> containers;
};

TypeFactory::TypeFactory() : store_(std::make_unique<Store>()) {}
TypeFactory::~TypeFactory() = default;
const Type* TypeFactory::charType() { return &store_->charType; }
const Type* TypeFactory::stringType() { return &store_->stringType; }
const Type* TypeFactory::voidType() { return &store_->voidType; }
const Type* TypeFactory::unsignedInt8Type() { return &store_->uint8; }
const Type* TypeFactory::doubleT() { return &store_->doubleType; }
const Type* TypeFactory::uint32T() { return &store_->uint32; }
const Type* TypeFactory::sint32T() { return &store_->sint32; }

const Type* TypeFactory::pointerT(const Type* pointee) {
  auto& pointer = store_->pointers[pointee];
  if (!pointer) pointer = std::make_unique<NamedType>(pointerPrefix(pointee));
  return pointer.get();
}

const Type* TypeFactory::containerT(const Type* element, long long) {
  store_->containers.push_back(std::make_unique<NamedType>(element->declarationPrefix()));
  return store_->containers.back().get();
}

Value Value::operator[](long long index) const {
  auto node = std::const_pointer_cast<Node>(make(Node::Index, "", {node_}));
  node->index = index;
  return Value(node);
}
Value Value::addressOf() const { return Value(make(Node::AddressOf, "&", {node_})); }
Value Value::deref() const { return Value(make(Node::Deref, "*", {node_})); }
Value Value::operator++(int) const { return Value(make(Node::PostIncrement, "++", {node_})); }

Value operator==(const Value& a, const Value& b) { return binary("==", a, b); }
Value operator!=(const Value& a, const Value& b) { return binary("!=", a, b); }
Value operator<(const Value& a, const Value& b) { return binary("<", a, b); }
Value operator>=(const Value& a, const Value& b) { return binary(">=", a, b); }
Value operator+(const Value& a, const Value& b) { return binary("+", a, b); }

Value Fcn::callIdxVal(std::initializer_list<Value> arguments) const {
  if (arguments.size() != parameters_.size()) {
    throw std::logic_error("code generation: " + name_ + " takes " +
                           std::to_string(parameters_.size()) + " arguments, not " +
                           std::to_string(arguments.size()));
  }
  std::vector<std::shared_ptr<const Node>> operands;
  for (const Value& argument : arguments) operands.push_back(argument.node());
  return Value(make(Node::Call, name_, std::move(operands)));
}

// --- the facade --------------------------------------------------------------------------------

namespace {

const std::string& symbol(const std::vector<std::string>& names, int index, const char* what) {
  if (index < 0 || index >= static_cast<int>(names.size())) {
    throw std::logic_error(std::string("code generation: the block has no ") + what + " " +
                           std::to_string(index));
  }
  return names[index];
}

}  // namespace

Value CoreConstructionFacade::getDWorkIdxRef(int index) const {
  return Value(leaf(symbol(handle_->symbols().workVectors, index, "work vector")));
}
Value CoreConstructionFacade::getInputNumRef(int port) const {
  return Value(leaf(symbol(handle_->symbols().inputSignals, port, "input port")));
}
Value CoreConstructionFacade::getOutputNumRef(int port) const {
  return Value(leaf(symbol(handle_->symbols().outputSignals, port, "output port")));
}

Value CoreConstructionFacade::localIdxVar(const Type* type, const std::string& name) {
  return handle_->addLocal(type, name);
}

Value CoreConstructionFacade::idxConst(long long value) const {
  return Value(leaf(quarix::sim::detail::integerLiteral(value, true)));
}

Value CoreConstructionFacade::numConst(double value, const Type* type) const {
  const IntegerType* integer = IntegerType::cast(type);
  if (integer == nullptr) return Value(leaf(quarix::sim::detail::doubleLiteral(value)));
  if (std::floor(value) != value) {
    throw std::logic_error("code generation: a fractional constant of an integer type");
  }
  return Value(leaf(
      quarix::sim::detail::integerLiteral(static_cast<long long>(value), integer->isSigned())));
}

Value CoreConstructionFacade::constE(const StringConst& text) const {
  return Value(leaf(quarix::sim::detail::stringLiteral(text.text)));
}

Value CoreConstructionFacade::programFailed() const {
  return Value(leaf(quarix::sim::detail::kProgramFailedFlag));
}

Fcn* CoreConstructionFacade::externFcn(const std::string& name, const Type* result,
                                       std::vector<const Type*> parameters) {
  return handle_->declare(name, result, std::move(parameters));
}

void CoreConstructionFacade::assign(const Value& target, const Value& value,
                                    std::source_location where) {
  handle_->appendAssignment(target, value, where.file_name(), static_cast<int>(where.line()));
}

void CoreConstructionFacade::append(const Value& expression, const char* file, int line) {
  handle_->appendStatement(expression, file, line);
}

}  // namespace CG

// --- the handle --------------------------------------------------------------------------------

namespace ZEBCG {

void ZebBlock::addInclude(const std::string& header) {
  for (const auto& known : includes_) {
    if (known == header) return;
  }
  includes_.push_back(header);
}

namespace {

struct Statement {
  enum Kind { Expression, Assignment, If } kind = Expression;
  CG::Value first, second;  // the expression, target and value, or the condition
  std::vector<Statement> then, otherwise;
  bool hasElse = false;
  std::string file;
  int line = 0;
};

void printStatements(const std::vector<Statement>& statements, int depth, std::string& out) {
  const std::string indent(2 * depth, ' ');
  for (const Statement& s : statements) {
    switch (s.kind) {
      case Statement::Expression:
        out += indent + CG::print(*s.first.node()) + ";\n";
        break;
      case Statement::Assignment:
        out += indent + CG::print(*s.first.node()) + " = " + CG::print(*s.second.node()) + ";\n";
        break;
      case Statement::If:
        out += indent + "if (" + CG::print(*s.first.node()) + ") {\n";
        printStatements(s.then, depth + 1, out);
        if (s.hasElse) {
          out += indent + "} else {\n";
          printStatements(s.otherwise, depth + 1, out);
        }
        out += indent + "}\n";
        break;
    }
  }
}

void traceStatements(const std::vector<Statement>& statements, std::vector<std::string>& out) {
  for (const Statement& s : statements) {
    out.push_back(s.file + ":" + std::to_string(s.line));
    traceStatements(s.then, out);
    traceStatements(s.otherwise, out);
  }
}

const char* functionName(CG::FunctionKind kind) {
  switch (kind) {
    case CG::FunctionKind::Start:
      return "start";
    case CG::FunctionKind::Initialize:
      return "initialize";
    case CG::FunctionKind::Output:
      return "output";
    case CG::FunctionKind::Update:
      return "update";
    case CG::FunctionKind::Terminate:
      return "terminate";
  }
  return "";
}

}  // namespace

struct CodeGenHandle::Function {
  std::vector<std::pair<const CG::Type*, std::string>> locals;
  std::vector<Statement> body;
  std::string text;              // lines given as C text
  std::vector<Statement*> open;  // if statements being built, innermost last
  std::vector<Statement>& current() {
    if (open.empty()) return body;
    Statement* s = open.back();
    return s->hasElse ? s->otherwise : s->then;
  }
};

CodeGenHandle::CodeGenHandle(BlockSymbols symbols, std::string supportDirectory)
    : symbols_(std::move(symbols)), zebBlock_(std::move(supportDirectory)) {}
CodeGenHandle::~CodeGenHandle() = default;

void CodeGenHandle::selectFunction(CG::FunctionKind kind) {
  auto& function = functions_[kind];
  if (!function) function = std::make_unique<Function>();
  selected_ = function.get();
}

CodeGenHandle::Function& CodeGenHandle::selected() {
  if (selected_ == nullptr) throw std::logic_error("code generation: no function is selected");
  return *selected_;
}

void CodeGenHandle::appendText(CG::FunctionKind kind, const std::string& lines) {
  selectFunction(kind);
  selected_->text += lines;
}

CG::Value CodeGenHandle::addLocal(const CG::Type* type, const std::string& name) {
  if (!quarix::sim::detail::isIdentifier(name)) {
    throw std::logic_error("code generation: '" + name + "' is no C name");
  }
  Function& function = selected();
  for (const auto& local : function.locals) {
    if (local.second == name) throw std::logic_error("code generation: two locals " + name);
  }
  function.locals.emplace_back(type, name);
  return CG::Value(CG::leaf(name));
}

void CodeGenHandle::appendStatement(const CG::Value& expression, const char* file, int line) {
  if (expression.isNull()) throw std::logic_error("code generation: an empty statement");
  selected().current().push_back(
      {Statement::Expression, expression, {}, {}, {}, false, file, line});
}

void CodeGenHandle::appendAssignment(const CG::Value& target, const CG::Value& value,
                                     const char* file, int line) {
  if (target.isNull() || value.isNull()) {
    throw std::logic_error("code generation: an assignment of an empty value");
  }
  selected().current().push_back({Statement::Assignment, target, value, {}, {}, false, file, line});
}

void CodeGenHandle::beginIf(const CG::Value& condition) {
  if (condition.isNull()) throw std::logic_error("code generation: an if without a condition");
  Function& function = selected();
  function.current().push_back({Statement::If, condition, {}, {}, {}, false, "", 0});
  function.open.push_back(&function.current().back());
}

void CodeGenHandle::beginElse() {
  Function& function = selected();
  if (function.open.empty() || function.open.back()->hasElse) {
    throw std::logic_error("code generation: an else without its if");
  }
  function.open.back()->hasElse = true;
}

void CodeGenHandle::endIf() {
  Function& function = selected();
  if (function.open.empty()) throw std::logic_error("code generation: an end of if without one");
  function.open.pop_back();
}

CG::Fcn* CodeGenHandle::declare(const std::string& name, const CG::Type* result,
                                std::vector<const CG::Type*> parameters) {
  if (!quarix::sim::detail::isIdentifier(name)) {
    throw std::logic_error("code generation: '" + name + "' is no C name");
  }
  auto& function = functionsDeclared_[name];
  if (!function) function = std::make_unique<CG::Fcn>(name, result, std::move(parameters));
  return function.get();
}

bool CodeGenHandle::hasFunction(CG::FunctionKind kind) const { return functions_.count(kind) > 0; }

std::string CodeGenHandle::printFunction(CG::FunctionKind kind) const {
  std::string out = "static void " + symbols_.prefix + "_" + functionName(kind) + "(void)\n{\n";
  const auto found = functions_.find(kind);
  if (found != functions_.end()) {
    const Function& function = *found->second;
    if (!function.open.empty()) {
      throw std::logic_error("code generation: an if block is left open");
    }
    for (const auto& [type, name] : function.locals) {
      out += "  " + type->declarationPrefix() + name + ";\n";
    }
    if (!function.locals.empty() && !function.body.empty()) out += "\n";
    printStatements(function.body, 1, out);
    out += function.text;
  }
  return out + "}\n";
}

std::vector<std::string> CodeGenHandle::trace() const {
  std::vector<std::string> out;
  for (const auto& [kind, function] : functions_) traceStatements(function->body, out);
  return out;
}

}  // namespace ZEBCG

namespace BlockSupport {
namespace {

std::vector<std::string> texts(const char* const* list) {
  std::vector<std::string> out;
  for (; list != nullptr && *list != nullptr; ++list) out.emplace_back(*list);
  return out;
}

}  // namespace

void modifyBuildInfo(ZEBCG::ZebBlock* block, const char* directory, const char* group,
                     const char* subdirectory, const char* const* headers,
                     const char* const* sources, const char* const* libraries,
                     const char* const* linkOnly) {
  ZEBCG::BuildInfoGroup info;
  info.folder = std::string(directory) + "/" + group;
  if (subdirectory != nullptr && *subdirectory != '\0')
    info.folder += std::string("/") + subdirectory;
  info.headers = texts(headers);
  info.sources = texts(sources);
  info.libraries = texts(libraries);
  info.linkOnly = texts(linkOnly);
  block->addBuildInfo(std::move(info));
}

}  // namespace BlockSupport

namespace DSPCG {

CoreCtx::CoreCtx(ZEBCG::CodeGenHandle* handle, int roundingMode, int overflowMode,
                 const void* specialTypes)
    : ZEBCG::ControlPortZEBCGCtx(handle),
      ConstructionFacade(handle),
      roundingMode_(roundingMode),
      overflowMode_(overflowMode),
      specialTypes_(specialTypes) {}

void CoreCtx::generatesFunction(CG::FunctionKind kind) {
  for (CG::FunctionKind known : declared_) {
    if (known == kind) return;
  }
  declared_.push_back(kind);
}

void CoreCtx::constructCode() {
  config();
  using CG::FunctionKind;
  const std::pair<FunctionKind, void (CoreCtx::*)()> order[] = {
      {FunctionKind::Start, &CoreCtx::generateStartFcn},
      {FunctionKind::Initialize, &CoreCtx::generateInitializeFcn},
      {FunctionKind::Output, &CoreCtx::generateOutputFcn},
      {FunctionKind::Update, &CoreCtx::generateUpdateFcn},
      {FunctionKind::Terminate, &CoreCtx::generateTerminateFcn}};
  for (const auto& [kind, generate] : order) {
    if (std::find(declared_.begin(), declared_.end(), kind) == declared_.end()) continue;
    handle()->selectFunction(kind);
    (this->*generate)();
  }
}

}  // namespace DSPCG
