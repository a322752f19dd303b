"""The modules as named functions, on real files judged with ffprobe."""

import os

import numpy as np
import pytest

import quarix
from conftest import ffprobe_stream


def test_aviprobe_reports_the_files_streams_as_ffprobe_does(uncompressed_avi):
    info = quarix.aviprobe(str(uncompressed_avi))
    video = ffprobe_stream(uncompressed_avi, "v", ["width", "height", "r_frame_rate"])
    audio = ffprobe_stream(uncompressed_avi, "a", ["sample_rate", "channels", "bits_per_sample"])
    assert info.has_audio is True and info.has_video is True
    assert (info.width, info.height) == (int(video["width"]), int(video["height"]))
    assert info.frame_rate == pytest.approx(eval(video["r_frame_rate"]))
    assert info.audio_sample_rate == float(audio["sample_rate"])
    assert (info.channels, info.bits_per_sample) == (int(audio["channels"]),
                                                     int(audio["bits_per_sample"]))
    assert info.fourcc == "RGB " and info.video_compressed is False
    assert len(info) == 11


def test_graphprobe_and_mediainfo_describe_a_compressed_file(h264_mp4):
    video = ffprobe_stream(h264_mp4, "v", ["width", "height"])
    probe = quarix.graphprobe(str(h264_mp4))
    info = quarix.mediainfo(str(h264_mp4))
    assert len(probe) == 10 and probe.has_video and probe.has_audio
    assert (probe.width, probe.height) == (int(video["width"]), int(video["height"]))
    assert info["videoWidthInPixels"] == probe.width and info["useMediaReader"] is True
    assert info["videoFormat"] == "RGB " and isinstance(info["audioSampleRate"], float)


@pytest.mark.parametrize("kind, expected", [("audio", "flac"), ("video", "libx264")])
def test_codecs_lists_the_writers_compressors(kind, expected):
    names = quarix.codecs(kind)
    assert expected in names and all(isinstance(name, str) for name in names)


@pytest.mark.parametrize("dtype", ["u1", "u2"])
@pytest.mark.parametrize("order", ["C", "F"])
def test_bayerfill_gives_the_modules_image_for_either_order(dtype, order):
    raw = np.array(np.random.default_rng(1).integers(0, 200, (16, 12)), dtype=dtype, order=order)
    rgb = quarix.bayerfill(raw, "rggb")
    assert rgb.shape == (16, 12, 3) and rgb.dtype == np.dtype(dtype)
    # Sampled sites keep their raw values: red at even rows and columns, blue at odd ones.
    np.testing.assert_array_equal(rgb[0::2, 0::2, 0], raw[0::2, 0::2])
    np.testing.assert_array_equal(rgb[1::2, 1::2, 2], raw[1::2, 1::2])


def test_valueflatten_gives_one_byte_array_per_value():
    one = quarix.valueflatten([1, 2])
    several = quarix.valueflatten([1, 2], "text")
    assert one.ndim == 1 and one.dtype == np.uint8
    np.testing.assert_array_equal(several[0], one)
    assert quarix.call("unflatten", several[1]) == "text"


def test_namecompact_of_an_existing_path(tmp_path):
    assert quarix.namecompact(str(tmp_path)) == str(tmp_path)


def test_handles_round_trip_bytes_through_java():
    data = np.frombuffer(os.urandom(1000), dtype="u1")
    np.testing.assert_array_equal(quarix.handlesunpack(quarix.handlespack(data)), data)
