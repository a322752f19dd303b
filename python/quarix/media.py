"""Media files as numpy arrays: quarix.media.Reader plays a file frame by frame through the reader
run-time library, quarix.media.write writes frames and sound through the writer block.

    quarix.media.write("clip.mp4", frames, audio=sound, rate=25, sample_rate=44100)

    with quarix.media.Reader("clip.mp4", layout="rows") as reader:
        for frame in reader:
            frame.video   # H x W x 3 uint8, row-major, as PyAV's to_ndarray("rgb24") gives
            frame.audio   # samples x channels int16
"""

from collections import namedtuple

import numpy as np

from ._error import issue_warnings
from ._quarix import _MediaReader, _write_media

Frame = namedtuple("Frame", ["video", "audio"])
Frame.__doc__ = "One step of a file: the picture shown and the next sound samples (None when not read)."


class Reader:
    """Iterates a media file's steps as Frame(video, audio) of numpy arrays.

    colour: "RGB" (one H x W x 3 array), "Intensity" (H x W) or "YCbCr 4:2:2" (three planes).
    video_type, audio_type: "uint8", "int16", "double", ... (doubles and singles in [0, 1] for
    pictures, [-1, 1] for sound). layout: "host" for the host's column-major arrays
    (Fortran-ordered), "rows" for row-major ones. Each step covers samples_per_audio_frame
    samples when sound is read, else one video frame (sample_time seconds); the last step holds
    the file's last data. Pictures of any size the file holds; sound at its own rate.
    """

    def __init__(self, path, colour="RGB", video_type="uint8", audio_type="int16", video=True,
                 audio=True, samples_per_audio_frame=1024, layout="host"):
        if layout not in ("host", "rows"):
            raise ValueError(f"layout must be 'host' or 'rows', not {layout!r}")
        self._reader = _MediaReader(str(path), colour, video_type, audio_type, video, audio,
                                    samples_per_audio_frame, layout == "rows")

    @property
    def info(self):
        """What the file holds: the reader block's file information (mediainfo's dict)."""
        return self._reader.info

    @property
    def sample_time(self):
        """Seconds each step stands for."""
        return self._reader.sample_time

    def __iter__(self):
        return self

    def __next__(self):
        step = self._reader.next()
        if step is None:
            raise StopIteration
        return Frame(*step)

    def close(self):
        """Closes the file (also when the reader is collected)."""
        self._reader.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


_UNCOMPRESSED = "None (uncompressed)"


def _steps_of_sound(sound, frame_length, steps):
    """samples x channels as frame_length x channels x steps, the last step padded with zeros."""
    sound = np.asarray(sound)
    if sound.ndim == 1:
        sound = sound[:, None]
    if steps is None:
        steps = max(1, -(-len(sound) // frame_length))
    if len(sound) > steps * frame_length:
        raise ValueError(f"{len(sound)} samples are more than {steps} frames of "
                         f"{frame_length} samples hold")
    padded = np.zeros((steps * frame_length, sound.shape[1]), dtype=sound.dtype)
    padded[:len(sound)] = sound
    return padded.reshape(steps, frame_length, -1).transpose(1, 2, 0)


def write(path, frames=None, audio=None, rate=None, sample_rate=None, file_type=None,
          video_compressor=None, audio_compressor=None, audio_type="inherit", quality=75,
          compression_factor=1, layout="rows", samples_per_audio_frame=1024):
    """Writes pictures and sound to a media file through the writer block.

    frames: N pictures, N x H x W x 3 (RGB) or N x H x W (intensity) with layout "rows", or
    H x W x 3 x N (H x W x N) with layout "host"; doubles and singles in [0, 1], integers over
    their range, bools as black and white. rate: pictures per second. audio: samples x
    channels (or 1-D for one channel) at sample_rate, doubles in [-1, 1] or integers; with
    pictures it is cut into rate steps (sample_rate / rate samples each, the last padded with
    silence), alone into steps of samples_per_audio_frame. file_type: "AVI", "WAV", "WMV",
    "WMA", "FLAC", "OGG", "MPEG4", "MJ2000", else from the name's extension. The compressors are
    the names quarix.codecs lists (None: the type's own). Raises quarix.Error with the writer's
    identifier; its warnings are issued as HostWarning.
    """
    if frames is None and audio is None:
        raise ValueError("write needs frames, audio or both")
    if layout not in ("host", "rows"):
        raise ValueError(f"layout must be 'host' or 'rows', not {layout!r}")
    pictures = None
    colour = True
    steps = None
    if frames is not None:
        if rate is None:
            raise ValueError("write needs the rate of the frames")
        pictures = np.asarray(frames)
        if pictures.ndim not in (3, 4):
            raise ValueError(f"frames must have 3 or 4 dimensions, not {pictures.ndim}")
        if layout == "rows":
            pictures = np.moveaxis(pictures, 0, -1)
        colour = pictures.ndim == 4
        steps = pictures.shape[-1]
    sound = None
    if audio is not None:
        if sample_rate is None:
            raise ValueError("write needs the sample rate of the audio")
        frame_length = samples_per_audio_frame
        if rate is not None:
            frame_length = sample_rate / rate
            if frame_length != int(frame_length):
                raise ValueError(f"sample_rate / rate must be a whole number, not {frame_length}")
        sound = _steps_of_sound(audio, int(frame_length), steps)
        steps = sound.shape[-1]
        step_time = int(frame_length) / sample_rate
    else:
        step_time = 1.0 / rate
    issued = _write_media(str(path), file_type or "", pictures, colour, sound, step_time, steps,
                          video_compressor or _UNCOMPRESSED, audio_compressor or _UNCOMPRESSED,
                          audio_type, float(quality), float(compression_factor))
    issue_warnings(issued)
