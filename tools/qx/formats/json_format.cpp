// .json files: one value, in any form json_values.h reads; saved in the typed form.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "json_values.h"
#include "qx_errors.h"
#include "registry.h"
#include "replacing_file.h"

namespace qx {
namespace {

constexpr std::uintmax_t kMaxJsonFileBytes = std::uintmax_t{64} << 20;

// A Java value lives only in the JVM of this run: no file can hold it.
bool holdsJavaValue(const vqArray* value) {
  if (value == nullptr) return false;
  if (vqGetClassID(value) == vqJAVA_CLASS) return true;
  const size_t numel = vqGetNumberOfElements(value);
  if (vqIsCell(value)) {
    for (size_t i = 0; i < numel; ++i) {
      if (holdsJavaValue(vqGetCell(value, i))) return true;
    }
  } else if (vqIsStruct(value)) {
    for (size_t i = 0; i < numel; ++i) {
      for (int f = 0; f < vqGetNumberOfFields(value); ++f) {
        if (holdsJavaValue(vqGetFieldByNumber(value, i, f))) return true;
      }
    }
  }
  return false;
}

class JsonFormat : public ValueFileFormat {
 public:
  std::vector<std::string> extensions() const override { return {".json"}; }

  quarix::Value load(const std::filesystem::path& file) const override {
    std::ifstream in(file);
    if (!in) throw host_errors::qx::cannotRead(file.string());
    // The parsed tree takes some ten times the text; past this, a .qxv file is the way.
    std::error_code sizeError;
    if (std::filesystem::file_size(file, sizeError) > kMaxJsonFileBytes && !sizeError) {
      throw host_errors::qx::tooLarge(file.string(), kMaxJsonFileBytes >> 20);
    }
    Json json;
    try {
      json = Json::parse(in);
    } catch (const Json::exception& error) {
      throw host_errors::qx::badFileNotJson(file.string(), error.what());
    }
    return valueFromJson(json);
  }

  void save(const vqArray* value, const std::filesystem::path& file) const override {
    if (holdsJavaValue(value)) {
      throw host_errors::qx::cannotWriteJava(file.string());
    }
    writeReplacing(file, [&](const std::filesystem::path& temporary) {
      std::ofstream out(temporary);
      writeTypedJson(out, value);
      out << "\n";
      if (!out.flush()) throw host_errors::qx::cannotWrite(file.string());
    });
  }
};

}  // namespace
}  // namespace qx

QX_REGISTER_VALUE_FORMAT(qx::JsonFormat);
