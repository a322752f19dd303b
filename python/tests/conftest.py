"""Fixtures of the quarix tests: media files written by the ffmpeg tool, and a runner of short
scripts in a fresh interpreter (for Ctrl-C and process-wide settings)."""

import os
import subprocess
import sys

import pytest

MODULE_DIR = os.environ.get("QUARIX_MODULE_DIR", "")


def run_ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


@pytest.fixture(scope="session")
def media_dir(tmp_path_factory):
    return tmp_path_factory.mktemp("media")


@pytest.fixture(scope="session")
def uncompressed_avi(media_dir):
    """1 s of 64x48 RGB bitmaps at 10 fps and 8 kHz 16-bit stereo sound, uncompressed."""
    path = media_dir / "pattern.avi"
    run_ffmpeg("-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1",
               "-ac", "2", "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le",
               str(path))
    return path


@pytest.fixture(scope="session")
def h264_mp4(media_dir):
    """1 s of 96x64 H.264 at 25 fps with AAC sound."""
    path = media_dir / "pattern.mp4"
    run_ffmpeg("-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=1",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", str(path))
    return path


def ffprobe_stream(path, kind, entries):
    """What ffprobe says of the file's first stream of a kind ("v" or "a"), as a dict of texts."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", f"{kind}:0", "-show_entries",
         "stream=" + ",".join(entries), "-of", "default=noprint_wrappers=1", str(path)],
        check=True, capture_output=True, text=True).stdout
    return dict(line.split("=", 1) for line in out.split())


@pytest.fixture
def python_script(tmp_path):
    """Starts a script in a fresh interpreter with the package importable; returns the process."""
    def start(source, **env):
        script = tmp_path / "script.py"
        script.write_text(source)
        return subprocess.Popen([sys.executable, str(script)], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env={**os.environ, **env})
    return start
