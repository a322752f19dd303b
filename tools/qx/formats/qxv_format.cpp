// .qxv files: one value in the host's serialised form, exactly the bytes vqSerializeEx writes, so
// values pass unchanged between qx runs and programs that embed the host.
#include <filesystem>
#include <fstream>

#include "quarix/array_errors.h"
#include "quarix/host_error.h"
#include "quarix/serialize.h"
#include "qx_errors.h"
#include "registry.h"
#include "replacing_file.h"

namespace qx {
namespace {

// A host error about a file, as qx reports it.
quarix::HostError failureFor(const quarix::HostError& error, const std::filesystem::path& file) {
  return quarix::HostError(error.identifier(), file.string() + ": " + error.text());
}

class QxvFormat : public ValueFileFormat {
 public:
  std::vector<std::string> extensions() const override { return {".qxv"}; }

  quarix::Value load(const std::filesystem::path& file) const override {
    std::ifstream in(file, std::ios::binary);
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (!in || sizeError) {
      throw host_errors::qx::cannotRead(file.string());
    }
    // Read into a host column: large ones come zeroed from the system, costing no extra pass.
    const quarix::Value bytes(vqCreateNumericMatrix(size, 1, vqUINT8_CLASS, vqREAL));
    if (!bytes) throw host_errors::array::outOfMemoryReadingFile(file.string());
    if (!in.read(static_cast<char*>(vqGetData(bytes.get())), static_cast<std::streamsize>(size))) {
      throw host_errors::qx::cannotReadFile(file.string());
    }
    try {
      return quarix::Value(quarix::deserializeValue(
          {static_cast<const std::uint8_t*>(vqGetData(bytes.get())), static_cast<size_t>(size)}));
    } catch (const quarix::HostError& error) {
      throw failureFor(error, file);
    }
  }

  void save(const vqArray* value, const std::filesystem::path& file) const override {
    quarix::Value bytes;
    try {
      bytes.reset(vqSerializeEx(value, quarix::kSerializeOption));
    } catch (const quarix::HostError& error) {
      throw failureFor(error, file);
    }
    writeReplacing(file, [&](const std::filesystem::path& temporary) {
      std::ofstream out(temporary, std::ios::binary);
      out.write(static_cast<const char*>(vqGetData(bytes.get())),
                static_cast<std::streamsize>(vqGetNumberOfElements(bytes.get())));
      if (!out.flush()) throw host_errors::qx::cannotWrite(file.string());
    });
  }
};

}  // namespace
}  // namespace qx

QX_REGISTER_VALUE_FORMAT(qx::QxvFormat);
