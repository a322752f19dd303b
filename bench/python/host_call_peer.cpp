// The C++ side of python_bench.py: bayerfill called through the process's host (the one the
// package quarix started) on a host value of its own, the call a C++ program makes. Loaded with
// ctypes; the timing covers the call and the release of its output, as a Python call's does.
#include <chrono>
#include <cstdint>
#include <cstring>

#include "quarix/host.h"

extern "C" __attribute__((visibility("default"))) double timedBayerfillCall(
    const std::uint8_t* columnMajor, std::size_t rows, std::size_t columns) {
  quarix::Host* host = quarix::Host::current();
  if (host == nullptr) return -1;
  std::vector<quarix::Value> inputs;
  inputs.emplace_back(vqCreateNumericMatrix(rows, columns, vqUINT8_CLASS, vqREAL));
  inputs.emplace_back(vqCreateString("grbg"));
  if (!inputs[0] || !inputs[1]) return -1;
  std::memcpy(vqGetData(inputs[0].get()), columnMajor, rows * columns);
  const auto start = std::chrono::steady_clock::now();
  quarix::CallResult result = host->call("bayerfill", inputs, 1);
  result.outputs.clear();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return result.ok() ? elapsed.count() : -1;
}
