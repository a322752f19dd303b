"""The suite's modules as Python functions with Pythonic results."""

from collections import namedtuple

import numpy as np

from ._quarix import call

AviInfo = namedtuple("AviInfo", [
    "has_audio", "has_video", "audio_sample_rate", "bits_per_sample", "channels", "frame_rate",
    "width", "height", "audio_compressed", "video_compressed", "fourcc"])
AviInfo.__doc__ = "What an AVI file holds, from its headers (aviprobe's eleven outputs)."

GraphInfo = namedtuple("GraphInfo", [
    "has_audio", "has_video", "sample_rate", "bits_per_sample", "channels", "is_float",
    "frame_rate", "width", "height", "fourcc"])
GraphInfo.__doc__ = "What a media file holds as the filter graph delivers it (graphprobe's ten)."

_COMPRESSOR_LISTS = {"audio": "QX_AUDIO_COMPRESSORS", "video": "QX_VIDEO_COMPRESSORS"}


def _scalar(value):
    """A one-element array as a Python number or bool; anything else as it is."""
    if isinstance(value, np.ndarray) and value.size == 1 and value.dtype != object:
        return value.item()
    return value


def _column(value):
    """A host column or row (N x 1, 1 x N) as a 1-D view."""
    return value.reshape(-1, order="F")


def namecompact(path):
    """The short form of path (on Linux the path itself, when it exists)."""
    return call("namecompact", path)


def valueflatten(*values):
    """The serialised form of each value, a uint8 array each (one value: the array itself)."""
    results = call("valueflatten", *values, nargout=max(len(values), 1))
    if len(values) <= 1:
        return _column(results)
    return tuple(_column(result) for result in results)


def handlespack(data):
    """Copies a uint8 or int8 array into Java byte buffers; returns the handle array (a Value)."""
    return call("handlespack", data)


def handlesunpack(handles):
    """The bytes of a handle array from handlespack, joined into one uint8 array."""
    return _column(call("handlesunpack", handles))


def rankswap(command, *args, nargout=0):
    """One command of the MPI file shuffle (see the shuffle's documentation)."""
    return call("rankswap", command, *args, nargout=nargout)


def aviprobe(path):
    """What an AVI file holds, as an AviInfo named tuple."""
    return AviInfo(*(_scalar(value) for value in call("aviprobe", path, nargout=11)))


def graphprobe(path):
    """What a media file holds as the filter graph delivers it, as a GraphInfo named tuple."""
    return GraphInfo(*(_scalar(value) for value in call("graphprobe", path, nargout=10)))


def codecs(kind):
    """The compressors ("audio" or "video") the media writer can use, as a list of names."""
    if kind not in _COMPRESSOR_LISTS:
        raise ValueError(f"kind must be 'audio' or 'video', not {kind!r}")
    return list(call("graphprobe", _COMPRESSOR_LISTS[kind]))


def mediainfo(path):
    """The reader block's file information for a media file, as a dict of plain values."""
    return {name: _scalar(value) for name, value in call("mediainfo", path).items()}


def bayerfill(raw, alignment):
    """Demosaics a raw Bayer image (M x N uint8 or uint16) into its M x N x 3 RGB image.

    alignment is "bggr", "rggb", "gbrg" or "grbg". A Fortran-ordered input goes in without a
    copy; the result views the host's data (Fortran-ordered).
    """
    return call("bayerfill", raw, alignment)


def odestepper(model, x0, options, data, parameters, aux):
    """odestepper's own six inputs and three outputs (y, x, failed); see quarix.simulate."""
    return call("odestepper", model, x0, options, data, parameters, aux, nargout=3)
