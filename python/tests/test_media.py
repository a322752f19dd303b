"""quarix.media: frames read against the ffmpeg tool's own decoding, files written and judged
with ffprobe and ffmpeg."""

import subprocess

import numpy as np
import pytest

import quarix
from conftest import ffprobe_stream


def ffmpeg_decode(path, *output_args, dtype=np.uint8):
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), *output_args, "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(out, dtype=dtype)


def ffmpeg_rgb_frames(path, width, height):
    return ffmpeg_decode(path, "-f", "rawvideo", "-pix_fmt", "rgb24").reshape(-1, height, width, 3)


def test_row_major_frames_are_the_ffmpeg_tools_rgb24_pictures(h264_mp4):
    with quarix.media.Reader(h264_mp4, layout="rows", audio=False) as reader:
        frames = [frame.video for frame in reader]
    assert all(frame.flags.c_contiguous and frame.shape == (64, 96, 3) for frame in frames)
    np.testing.assert_array_equal(np.array(frames), ffmpeg_rgb_frames(h264_mp4, 96, 64))


def test_host_layout_frames_hold_the_same_pictures_fortran_ordered(h264_mp4):
    rows = [f.video for f in quarix.media.Reader(h264_mp4, layout="rows", audio=False)]
    host = [f.video for f in quarix.media.Reader(h264_mp4, layout="host", audio=False)]
    assert all(frame.flags.f_contiguous for frame in host)
    np.testing.assert_array_equal(np.array(host), np.array(rows))


@pytest.mark.parametrize("layout", ["rows", "host"])
@pytest.mark.parametrize("colour, shapes", [
    ("Intensity", [(64, 96)]),
    ("YCbCr 4:2:2", [(64, 96), (64, 48), (64, 48)]),
])
def test_other_colour_formats_come_in_either_layout(h264_mp4, colour, shapes, layout):
    frame = next(quarix.media.Reader(h264_mp4, colour=colour, audio=False, layout=layout))
    planes = frame.video if isinstance(frame.video, tuple) else (frame.video,)
    assert [plane.shape for plane in planes] == shapes
    order = "c_contiguous" if layout == "rows" else "f_contiguous"
    assert all(getattr(plane.flags, order) for plane in planes)


def test_sound_steps_are_the_files_samples(uncompressed_avi):
    reader = quarix.media.Reader(uncompressed_avi, video=False, samples_per_audio_frame=800)
    assert reader.sample_time == pytest.approx(0.1)
    sound = np.concatenate([frame.audio for frame in reader])
    expected = ffmpeg_decode(uncompressed_avi, "-f", "s16le", dtype=np.int16).reshape(-1, 2)
    np.testing.assert_array_equal(sound[:len(expected)], expected)


@pytest.mark.parametrize("open_reader, identifier", [
    (lambda clip: quarix.media.Reader("/no/such/file.mp4"), "Quarix:mediainfo:cannotRead"),
    (lambda clip: quarix.media.Reader(clip, video_type="uint12"),
     "dspshared:system:outputDataTypeUnknown"),
])
def test_reader_errors_have_identifiers(h264_mp4, open_reader, identifier):
    with pytest.raises(quarix.Error) as raised:
        open_reader(h264_mp4)
    assert raised.value.identifier == identifier


def pattern(steps, height=48, width=64):
    rng = np.random.default_rng(3)
    return rng.integers(0, 256, (steps, height, width, 3)).astype(np.uint8)


def tone(samples, channels=2):
    t = np.arange(samples) / 8000
    return np.column_stack([(np.sin(2 * np.pi * 440 * t * (c + 1)) * 12000).astype(np.int16)
                            for c in range(channels)])


def test_an_uncompressed_avi_holds_exactly_what_was_written(tmp_path):
    path = tmp_path / "clip.avi"
    frames, sound = pattern(10), tone(8000)
    quarix.media.write(path, frames, audio=sound, rate=10, sample_rate=8000)
    video = ffprobe_stream(path, "v", ["codec_name", "width", "height", "nb_frames"])
    audio = ffprobe_stream(path, "a", ["codec_name", "sample_rate", "channels"])
    assert video == {"codec_name": "rawvideo", "width": "64", "height": "48", "nb_frames": "10"}
    assert audio == {"codec_name": "pcm_s16le", "sample_rate": "8000", "channels": "2"}
    np.testing.assert_array_equal(ffmpeg_rgb_frames(path, 64, 48), frames)
    decoded = ffmpeg_decode(path, "-f", "s16le", dtype=np.int16).reshape(-1, 2)
    np.testing.assert_array_equal(decoded, sound)


@pytest.mark.parametrize("layout", ["rows", "host"])
def test_frames_in_either_layout_write_the_same_pictures(tmp_path, layout):
    frames = pattern(3)
    given = frames if layout == "rows" else np.asfortranarray(np.moveaxis(frames, 0, -1))
    path = tmp_path / f"{layout}.avi"
    quarix.media.write(path, given, rate=5, layout=layout)
    np.testing.assert_array_equal(ffmpeg_rgb_frames(path, 64, 48), frames)


def test_an_mp4_is_h264_and_aac_and_reads_back_close(tmp_path):
    path = tmp_path / "clip.mp4"
    frames = np.repeat(np.linspace(0, 255, 64, dtype=np.uint8)[None, None, :, None], 3, axis=3)
    frames = np.repeat(np.repeat(frames, 48, axis=1), 25, axis=0)
    quarix.media.write(path, frames, audio=tone(8000) / 32768.0, rate=25, sample_rate=8000,
                       quality=90)
    assert ffprobe_stream(path, "v", ["codec_name"]) == {"codec_name": "h264"}
    assert ffprobe_stream(path, "a", ["codec_name"]) == {"codec_name": "aac"}
    back = np.array([f.video for f in quarix.media.Reader(path, layout="rows", audio=False)])
    error = np.mean((back.astype(float) - frames[:len(back)]) ** 2)
    assert len(back) == 25 and 10 * np.log10(255 ** 2 / max(error, 1e-12)) > 30


def test_sound_alone_writes_a_lossless_flac(tmp_path):
    path = tmp_path / "tone.flac"
    sound = tone(5000, channels=1)[:, 0]
    quarix.media.write(path, audio=sound, sample_rate=8000)
    assert ffprobe_stream(path, "a", ["codec_name", "sample_rate"]) == {
        "codec_name": "flac", "sample_rate": "8000"}
    decoded = ffmpeg_decode(path, "-f", "s16le", dtype=np.int16)
    np.testing.assert_array_equal(decoded[:5000], sound)
    assert not decoded[5000:].any()  # the last step's padding is silence


@pytest.mark.parametrize("name, identifier", [
    ("clip.xyz", "dspshared:system:fileTypeInvalid"),
    ("no/such/folder/clip.avi", None),
])
def test_write_errors_have_the_writers_identifiers(tmp_path, name, identifier):
    with pytest.raises(quarix.Error) as raised:
        quarix.media.write(tmp_path / name, pattern(2), rate=5)
    if identifier:
        assert raised.value.identifier == identifier
    assert not (tmp_path / name).exists()


@pytest.mark.parametrize("video_type, levels", [
    ("double", lambda byte: byte / 255.0),
    ("uint16", lambda byte: byte.astype(np.uint16) * 257),
    ("int8", lambda byte: (byte.astype(np.int16) - 128).astype(np.int8)),
])
def test_row_major_frames_of_other_types_hold_each_bytes_level(h264_mp4, video_type, levels):
    frame = next(quarix.media.Reader(h264_mp4, video_type=video_type, layout="rows", audio=False))
    first = ffmpeg_rgb_frames(h264_mp4, 96, 64)[0]
    assert frame.video.flags.c_contiguous and frame.video.dtype == levels(first).dtype
    np.testing.assert_array_equal(frame.video, levels(first))


def test_the_writers_warnings_are_host_warnings_with_identifiers(tmp_path):
    with pytest.warns(quarix.HostWarning) as issued:
        quarix.media.write(tmp_path / "slow.avi", pattern(2), rate=0.5)
    assert [w.message.identifier for w in issued] == ["dspshared:system:videoRateTooLow"]
    assert issued[0].filename == __file__
