"""Media files as numpy arrays: quarix.media.Reader plays a file frame by frame through the reader
run-time library, quarix.media.write writes frames and sound through the writer block.

    with quarix.media.Reader("clip.mp4", layout="rows") as reader:
        for frame in reader:
            frame.video   # H x W x 3 uint8, row-major, as PyAV's to_ndarray("rgb24") gives
            frame.audio   # samples x channels int16
"""

from collections import namedtuple

from ._quarix import _MediaReader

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
