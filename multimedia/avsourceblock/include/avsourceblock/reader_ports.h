// The reader block's output ports by meaning: how many picture ports it has and which of sound,
// end of file and end of loop follow them. Part of the block's published face, so that a program
// connects the block's outputs by what they carry.
//
//   const avsource::PortNumbers& ports = shape->ports;  // see avsourceblock/reader_dialog.h
//   if (ports.audio) model.connect("reader", ports.audioPort(), "writer", 0);
//
// Plain values.
#pragma once

namespace avsource {

// Port numbers of one block, from 0: the video ports, then audio, end of file, end of loop.
struct PortNumbers {
  int videoPorts = 0;  // 0, 1 or 3
  bool audio = false;
  bool endOfFile = false;
  bool endOfLoop = false;

  int audioPort() const { return videoPorts; }
  int endOfFilePort() const { return videoPorts + (audio ? 1 : 0); }
  int endOfLoopPort() const { return endOfFilePort() + (endOfFile ? 1 : 0); }
  int count() const { return endOfLoopPort() + (endOfLoop ? 1 : 0); }
};

}  // namespace avsource
