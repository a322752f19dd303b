// The reader block's nineteen dialog parameters by meaning, and the reader as a block of a model:
// what a program that plays a file through the block (qx play, a transcode, the tests) fills in
// instead of a list of host values.
//
//   quarix::Host host;
//   avsource::ReaderDialog dialog = avsource::readerDialogFor(host, "clip.avi");
//   dialog.endOfFileOutput = true;
//   quarix::sim::Model model;
//   const std::optional<avsource::PortNumbers> ports = avsource::addReader(model, "reader",
//   dialog); if (ports) model.connect("reader", ports->endOfFilePort(), "stop", 0);
//
// The dialog owns its file information; parameters() and addReader give the model copies. Part of
// the block's published face, with avsourceblock/reader_parameters.h and reader_ports.h: what the
// block makes of a dialog is asked of the block itself, through the simulator.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "avsourceblock/reader_ports.h"
#include "quarix/host.h"
#include "quarix/sim/simulation.h"
#include "quarix/value.h"

namespace avsource {

struct ReaderDialog {
  std::string fileName;
  quarix::Value fileInformation;  // the structure mediainfo returns
  std::string videoDataType = "Inherit from file";
  int orientation = 1;  // 1: rows are picture lines, 2: columns are
  std::string audioDataType = "int16";
  std::string outputStreams = "Video and audio";
  bool playRepeatedly = false;
  double timesToPlay = 1;  // infinite: forever
  bool inheritSampleTime = true;
  double sampleTime = 1.0 / 30;  // when not inherited
  bool audioOff = false;
  std::string colourFormat = "RGB";  // "Intensity", "YCbCr 4:2:2"
  bool endOfFileOutput = false;
  bool endOfLoopOutput = false;
  int imageSignal = 1;  // RGB: 1 one M x N x 3 signal, 2 three signals
  double samplesPerAudioFrame = 1024;
  std::string pluginPath;
  int audioFraming = 1;  // 2: frame-based audio output
  std::string converterPath;

  // The block's parameters in dialog order, the file information copied.
  std::vector<quarix::Value> parameters() const;
};

// The dialog that plays file with the defaults above, its file information from the host function
// mediainfo, which the host must offer (quarix::media::registerMediainfo). Throws
// quarix::HostError with mediainfo's error (a missing or unreadable file).
ReaderDialog readerDialogFor(quarix::Host& host, const std::string& file);

// What the block will be for the dialog: its output ports, its sample time in seconds, and each
// output's size and data type as the block declares them.
struct ReaderShape {
  PortNumbers ports;
  double sampleTime = 0;
  std::vector<quarix::sim::PortReport> outputs;
};

// The shape the block declares in runs of the simulator that stop once sizes are decided (no file
// is opened). Empty when the block refuses the dialog, for one when its file information cannot be
// decoded (a run of the block then reports why).
std::optional<ReaderShape> readerShape(const ReaderDialog& dialog);

// Adds the reader block as `name` and returns its shape, as readerShape does.
std::optional<ReaderShape> addReader(quarix::sim::Model& model, const std::string& name,
                                     const ReaderDialog& dialog);

}  // namespace avsource
