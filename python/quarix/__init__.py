"""Quarix from Python: every module of the suite, with numpy arrays in and out.

    import numpy as np, quarix
    rgb = quarix.bayerfill(raw, "grbg")             # raw: M x N uint8 or uint16
    info = quarix.mediainfo("clip.mp4")             # a dict
    out = quarix.call("namecompact", "/tmp")        # any module or host function

Values: numpy arrays of every host class, str, lists (cells), dicts (structures) and host objects
(quarix.Value) go in; results come back as numpy arrays that view the host's data. Host values
are column-major: a Fortran-ordered array goes in without a copy, a C-ordered one is copied once
as the same logical array. Errors raise quarix.Error with .identifier; Ctrl-C raises
KeyboardInterrupt out of any long call.
"""

from ._error import Error, HostWarning
from ._quarix import Value, call
from ._functions import (aviprobe, bayerfill, codecs, graphprobe, handlespack, handlesunpack,
                         mediainfo, namecompact, odestepper, rankswap, valueflatten)
from ._simulation import SimulationResult, sim, simulate
from . import media

Error.__module__ = HostWarning.__module__ = __name__

__all__ = [
    "Error", "HostWarning", "Value", "call", "aviprobe", "bayerfill", "codecs", "graphprobe", "handlespack",
    "handlesunpack", "mediainfo", "namecompact", "odestepper", "rankswap", "valueflatten",
    "SimulationResult", "sim", "simulate", "media",
]


def _close_host():
    from ._quarix import _shutdown
    _shutdown()


import atexit as _atexit

_atexit.register(_close_host)
