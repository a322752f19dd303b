// qx demosaic IN ALIGNMENT OUT: demosaics a raw Bayer image file (PNG, TIFF or PGM, 8 or 16 bits,
// one plane) with bayerfill and writes the RGB image in the format OUT's extension names (PNG,
// TIFF or PPM), at the same depth.
#include <CLI/CLI.hpp>

#include <iostream>

#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

class DemosaicCommand : public Command {
 public:
  std::string name() const override { return "demosaic"; }
  std::string description() const override {
    return "Demosaic a raw Bayer image file (PNG, TIFF, PGM) into an RGB image file (PNG, TIFF, "
           "PPM)";
  }
  void configure(CLI::App& command) override {
    command.add_option("in", in_, "Raw sensor image, one plane of 8 or 16 bits")->required();
    command
        .add_option("alignment", alignment_,
                    "Colours of the top-left 2x2 block: bggr, rggb, gbrg or grbg")
        ->required();
    command.add_option("out", out_, "RGB image to write; its extension names the format")
        ->required();
  }
  int run(Context& context) override {
    const ValueFileFormat& writer = valueFormatFor(out_);
    quarix::Value raw = valueFormatFor(in_).load(in_);
    stopIfInterrupted("after loading " + in_.string());
    if (vqGetNumberOfDimensions(raw.get()) != 2) {
      throw host_errors::qx::notRawImage(in_.string());
    }
    std::vector<quarix::Value> args;
    args.push_back(std::move(raw));
    args.emplace_back(vqCreateString(alignment_.c_str()));
    quarix::CallResult result = context.host.call("bayerfill", args);
    result.throwIfFailed();
    stopIfInterrupted("before writing " + out_.string());
    writer.save(result.outputs[0].get(), out_);
    const vqArray* rgb = result.outputs[0].get();
    std::cout << "demosaiced " << in_.string() << " (" << vqGetM(rgb) << " x "
              << vqGetDimensions(rgb)[1] << ", " << vqGetClassName(rgb) << ", " << alignment_
              << ") into " << out_.string() << "\n";
    return 0;
  }

 private:
  std::filesystem::path in_;
  std::string alignment_;
  std::filesystem::path out_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::DemosaicCommand);
