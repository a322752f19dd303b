// A model file as a C program with its CMake project, in a new (or empty) folder: qx codegen's
// work, which the tour shares.
//
//   for (const auto& file : writeModelCode("model.json", "model-code")) ...  // model.c,
//   CMakeLists.txt
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qx {

// The files written, in the folder outdir names. Throws quarix::HostError (the model's own, or
// Quarix:codegen:*) and then leaves no folder behind.
std::vector<std::filesystem::path> writeModelCode(const std::string& modelFile,
                                                  const std::string& outdir);

}  // namespace qx
