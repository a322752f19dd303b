// The writer block's fourteen dialog parameters by meaning, and the writer as a block of a model:
// what a program that writes a file through the block (qx transcode, qx write-test-media, the
// tests) fills in instead of a list of host values.
//
//   avsink::WriterDialog dialog;
//   dialog.fileName = "clip.flac";
//   dialog.fileType = avsink::fileTypeForName(dialog.fileName);  // "FLAC"
//   quarix::sim::Model model;
//   const avsink::WriterSettings writer = avsink::addWriter(model, "writer", dialog);
//   model.connect("tone", 0, "writer", writer.audioPort());
//
// Plain values; parameters() and addWriter give the model host values of their own.
#pragma once

#include <string>
#include <vector>

#include "avsinkblock/writer_settings.h"
#include "quarix/sim/simulation.h"
#include "quarix/value.h"

namespace avsink {

struct WriterDialog {
  std::string fileName;
  std::string videoCompressor = "None (uncompressed)";
  int orientation = 2;  // 2: rows are picture lines, 1: columns are
  std::string audioCompressor = "None (uncompressed)";
  std::string streams = "Video and audio";  // "Video only", "Audio only"
  int imageSignal = kOneSignal;
  std::string fileType = "AVI";           // a name of media/writer_file_types.h
  std::string audioDataType = "inherit";  // "uint8", "int16", "int24", "int32", "single", ...
  std::string colourFormat = "RGB";       // "YCbCr 4:2:2", anything else intensity
  std::string pluginPath = "plugins";
  std::string converterPath = "converters";
  std::string filterPath = "filters";
  double videoQuality = 75;      // MPEG4, 0 to 100
  double compressionFactor = 1;  // MJ2000, at least 1

  // The block's parameters in dialog order.
  std::vector<quarix::Value> parameters() const;
  // The codes the block decodes from them: which streams it writes and its port numbers.
  WriterSettings settings() const;
};

// Adds the writer block as `name` and returns its settings, whose videoPortCount() and
// audioPort() number the inputs to connect.
WriterSettings addWriter(quarix::sim::Model& model, const std::string& name,
                         const WriterDialog& dialog);

// The file type that the extension of a file name stands for ("clip.MP4": "MPEG4", "x.oga":
// "OGG"), or "" when it names none.
std::string fileTypeForName(const std::string& fileName);
// The file type a user typed, as a type name or as an extension, in any case ("mpeg4", "mp4",
// ".M4A": "MPEG4"), or "" when it names none.
std::string fileTypeForTyped(const std::string& typed);
// What a file name's extension says of the streams a file of the type holds: sound alone for
// MPEG4's ".m4a", pictures alone for its ".m4v", any for other names and unknown types.
media::ExtensionStreams streamsOfName(const std::string& fileType, const std::string& fileName);

}  // namespace avsink
