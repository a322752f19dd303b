"""The example scripts a user starts from: each runs and writes its picture."""

import pathlib
import subprocess
import sys

import matplotlib.image
import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"


@pytest.mark.parametrize("script", sorted(p.name for p in EXAMPLES.glob("*.py")))
def test_an_example_writes_its_picture_and_says_where(script, tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLES / script), str(tmp_path)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    picture = tmp_path / script.replace(".py", ".png")
    assert f"picture {picture}" in done.stdout
    height, width, _ = matplotlib.image.imread(picture).shape
    assert width > 600 and height > 300
